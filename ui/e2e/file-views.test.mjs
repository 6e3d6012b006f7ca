// The explorer, large-file, large-folder and duplicate views in Chromium,
// with the fake host (and once with the built-in samples). Answers come from
// a per-test table installed in the page; a command can be held so the test
// decides the order in which answers arrive.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { OUT_DIR, useBrowser } from './support/harness.mjs';
import { sampleRecord } from '../src/test/recordShapes.js';

const rig = useBrowser();
const shot = (name) => `${OUT_DIR}${name}`;
const MiB = 1024 ** 2;

const SHELL = {
  answers: {
    get_storage_overview: {
      total_space: 512 * 1024 ** 3, used_space: 128 * 1024 ** 3, free_space: 384 * 1024 ** 3,
      usage_percentage: 25.0, root_drive: null, drives: [], categories: [],
      total_files_scanned: 0, total_folders_scanned: 0, scan_time_ms: 0,
    },
    get_system_info: sampleRecord('SystemInfoData', { os_name: 'Debian GNU/Linux', os_version: '13', kernel_version: '6.12.0' }),
    get_hardware_info: sampleRecord('HardwareInfoData', {
      cpu: sampleRecord('CpuHardwareInfo', { model: 'Test CPU', logical_cores: 4 }),
      ram: sampleRecord('RamHardwareInfo', { total_readable: '8 GB' }),
    }),
  },
};

const entry = (dir, name, isDir, size, modified, category) => ({
  path: `${dir}/${name}`, name, size, is_dir: isDir, modified,
  extension: isDir || !name.includes('.') ? null : name.split('.').pop(), category, mime_type: null,
});
const HOME_ITEMS = [
  entry('/home', 'alice', true, 4096, 1700000000, 'Folder'),
  entry('/home', 'Shared', true, 4096, 1690000000, 'Folder'),
  entry('/home', 'backup.tar.gz', false, 734003200, 1710000000, 'Archives'),
  entry('/home', 'notes.md', false, 2048, 1720000000, 'Documents'),
  entry('/home', 'Zoo.png', false, 512000, null, 'Pictures'),
];
const LISTINGS = {
  '/home': { current_path: '/home', parent_path: '/', total_size: 734517248, items: HOME_ITEMS },
  '/': { current_path: '/', parent_path: null, total_size: 0, items: [entry('', 'home', true, 4096, 1700000000, 'Folder')] },
};

const dup = (path, size, modified, first = false) => ({
  path, name: path.split('/').pop(), size, modified, hash: 'a'.repeat(64), is_original: first, selected: !first,
});
const group = (size, files) => ({ hash: 'a'.repeat(64), size, reclaimable_size: (files.length - 1) * size, files });
const GROUPS = [
  group(24 * MiB, [
    dup('/home/alice/Videos/clip.mp4', 24 * MiB, 1700000000, true),
    dup('/home/alice/Downloads/clip.mp4', 24 * MiB, 1720000000),
    dup('/home/alice/Desktop/clip (copy).mp4', 24 * MiB, 1710000000),
  ]),
  group(300 * 1024, [
    dup('/home/alice/Documents/report.pdf', 300 * 1024, 1650000000, true),
    dup('/home/alice/Downloads/report.pdf', 300 * 1024, 1660000000),
  ]),
];

// Installs the answer table in the page: { cmd: {value} | {error} | {hold: true} | {byArg, values} }.
// Commands not in the table go to the fake host as before.
async function answerTable(page, table) {
  await page.evaluate((initial) => {
    const host = window.__VELMORA_INTERNALS__;
    const original = host.invoke;
    const answers = { ...initial };
    const waiting = {};
    const copy = (v) => JSON.parse(JSON.stringify(v));
    window.__table = {
      set: (cmd, value) => { answers[cmd] = value; },
      count: (cmd) => (waiting[cmd] ?? []).length,
      // Answers a held call and waits until the page has handled the answer.
      settle: (cmd, index, value) => {
        waiting[cmd][index].resolve(copy(value));
        return window.__fakeHost.settled();
      },
    };
    host.invoke = (cmd, args) => {
      const rule = answers[cmd];
      if (!rule) return original(cmd, args);
      window.__fakeHost.calls.push({ cmd, args: copy(args ?? {}) });
      if (rule.hold) return new Promise((resolve, reject) => (waiting[cmd] ??= []).push({ resolve, reject }));
      if ('error' in rule) return Promise.reject(rule.error);
      if (rule.byArg) {
        const value = rule.values[args?.[rule.byArg]];
        return value === undefined ? Promise.reject(`no fixture for ${args?.[rule.byArg]}`) : Promise.resolve(copy(value));
      }
      return Promise.resolve(copy(rule.value));
    };
  }, table);
}

const callsOf = (page, cmd) =>
  page.evaluate((c) => window.__fakeHost.calls.filter((x) => x.cmd === c).map((x) => x.args), cmd);
const openView = (page, id) => page.click(`.sidebar-item[data-view="${id}"]`);
const toast = (page, text) => page.locator('.toast', { hasText: text }).first().waitFor();
const toastTexts = (page) => page.$$eval('.toast', (ts) => ts.map((t) => [t.className.replace('toast toast-', ''), t.textContent]));
const rowNames = (page) => page.$$eval('.fx-table tbody tr', (rows) => rows.map((r) => r.querySelector('td').textContent));
const checkedPaths = (page) =>
  page.$$eval('.dup-file input[type="checkbox"]', (boxes) =>
    boxes.filter((b) => b.checked).map((b) => b.getAttribute('aria-label').replace(/^Select /, '')));

async function hosted(t, table) {
  const opened = await rig.open({ fixtures: SHELL });
  t.after(() => opened.context.close());
  await answerTable(opened.page, table);
  return opened;
}

test('explorer: sorting, a filter with no match, the trash confirmation', async (t) => {
  const { page, errors } = await hosted(t, {
    list_directory: { byArg: 'path', values: LISTINGS },
    delete_file_safely: { value: null },
  });
  await openView(page, 'explorer');
  await page.getByText('backup.tar.gz').waitFor();
  assert.deepEqual(await callsOf(page, 'list_directory'), [{ path: '/home' }]);
  assert.deepEqual(await rowNames(page), ['alice', 'Shared', 'backup.tar.gz', 'Zoo.png', 'notes.md']);
  assert.equal(await page.locator('.fx-sort').nth(1).textContent(), 'Size ↓');
  await page.screenshot({ path: shot('explorer.png') });

  await page.getByRole('button', { name: 'Name', exact: true }).click();
  await page.getByRole('button', { name: 'Name ↑' }).click();
  await page.getByRole('button', { name: 'Name ↓' }).waitFor();
  assert.deepEqual(await rowNames(page), ['Shared', 'alice', 'Zoo.png', 'notes.md', 'backup.tar.gz']);

  await page.fill('input[placeholder="Filter items..."]', 'no such entry');
  await page.getByText('This folder is empty.').waitFor();
  await page.fill('input[placeholder="Filter items..."]', '');

  const row = page.locator('.fx-table tbody tr', { hasText: 'notes.md' });
  await row.getByTitle('Move to Trash').click();
  const dialog = page.getByRole('dialog', { name: 'Move Item to Trash' });
  await dialog.getByText('Are you sure you want to move to Trash this item?').waitFor();
  assert.equal(await dialog.locator('.confirm-item').textContent(), '/home/notes.md');
  assert.equal(await dialog.locator('.danger-banner').count(), 0);
  await page.screenshot({ path: shot('explorer-confirm.png') });
  await dialog.getByRole('button', { name: 'Move to Trash' }).click();
  await toast(page, 'Item moved to Trash');
  assert.deepEqual(await callsOf(page, 'delete_file_safely'), [{ path: '/home/notes.md', permanent: false }]);
  assert.deepEqual(await callsOf(page, 'list_directory'), [{ path: '/home' }, { path: '/home' }]);

  await page.getByRole('button', { name: '↑ Parent' }).click();
  await page.locator('.fx-table tbody tr', { hasText: 'home' }).waitFor();
  assert.equal(await page.inputValue('input[aria-label="Path"]'), '/');
  assert.equal(await page.isDisabled('button[title="Parent Directory"]'), true);
  assert.deepEqual(errors, []);
});

// Scrolling hands the drawn rows on from entry to entry: a focused button stays with its entry while
// that is drawn, and the focus is dropped (not carried to another entry) once it scrolls away.
test('explorer: keyboard focus follows its entry through a scroll of a long folder', async (t) => {
  const many = Array.from({ length: 3000 }, (_, i) =>
    entry('/home', `file${String(i).padStart(4, '0')}.dat`, false, 3000 - i, 1700000000, 'Other'));
  const { page, errors } = await hosted(t, {
    list_directory: { byArg: 'path', values: { '/home': { ...LISTINGS['/home'], items: many } } },
  });
  await openView(page, 'explorer');
  await page.getByText('file0000.dat').waitFor();
  const focused = () => page.evaluate(() => {
    const row = document.activeElement.closest('tr');
    return row ? [document.activeElement.getAttribute('aria-label'), row.querySelector('.fx-ellipsis').textContent] : document.activeElement.tagName;
  });
  await page.locator('.fx-table tbody tr', { hasText: 'file0020.dat' }).getByTitle('Move to Trash').focus();
  const scrollTo = (rows) => page.evaluate((top) => {
    document.querySelector('.content-scroll').scrollTop = top;
    return new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done)));
  }, rows * 41);
  await scrollTo(30);
  assert.equal(await page.locator('.fx-table tbody tr', { hasText: 'file0000.dat' }).count(), 0);
  assert.deepEqual(await focused(), ['Move to Trash', 'file0020.dat']);
  await scrollTo(1500);
  await page.locator('.fx-table tbody tr', { hasText: 'file0020.dat' }).waitFor({ state: 'detached' });
  assert.equal(await focused(), 'BODY');
  assert.deepEqual(errors, []);
});

test('large files with the built-in samples: the empty state names the chosen size', async (t) => {
  const opened = await rig.open();
  t.after(() => opened.context.close());
  const { page, errors } = opened;
  await openView(page, 'large-files');
  await page.getByText('No files larger than 100 MB found in /home.').waitFor();
  assert.equal(await page.getByText('No Large Files Found').count(), 1);
  await page.getByRole('button', { name: '> 5 GB' }).click();
  await page.getByText('No files larger than 5 GB found in /home.').waitFor();
  await page.getByRole('button', { name: '> 500 MB' }).click();
  await page.getByText('No files larger than 500 MB found in /home.').waitFor();
  await page.screenshot({ path: shot('large-files-empty.png') });
  await openView(page, 'duplicates');
  await page.getByText('No Duplicate Files Detected').waitFor();
  await openView(page, 'large-folders');
  await page.getByText('No subdirectories found in /home.').waitFor();
  await openView(page, 'explorer');
  await page.getByText('This folder is empty.').waitFor();
  assert.deepEqual(errors, []);
});

test('large files: selection, a stale answer ignored, trash with a warning', async (t) => {
  const big = (name, mib) => ({
    path: `/home/alice/${name}`, name, size: mib * MiB, modified: 1700000000, category: 'Videos', readable_size: `${mib} MB`,
  });
  const { page, errors } = await hosted(t, { get_large_files: { hold: true } });
  await openView(page, 'large-files');
  await page.getByText('Scanning for large files...').waitFor();
  await page.getByRole('button', { name: '> 1 GB' }).click();
  await page.waitForFunction(() => window.__table.count('get_large_files') === 2);
  assert.deepEqual(await callsOf(page, 'get_large_files'), [
    { targetPath: '/home', minSizeBytes: 100 * MiB, limit: 50 },
    { targetPath: '/home', minSizeBytes: 1024 * MiB, limit: 50 },
  ]);
  await page.evaluate((rows) => window.__table.settle('get_large_files', 1, rows), [big('disk.img', 4096), big('movie.mkv', 1500)]);
  await page.getByText('disk.img', { exact: true }).waitFor();
  await page.evaluate((rows) => window.__table.settle('get_large_files', 0, rows), [big('old-answer.iso', 200)]);
  assert.equal(await page.getByText('old-answer.iso', { exact: true }).count(), 0);
  assert.equal(await page.getByText('movie.mkv', { exact: true }).count(), 1);

  await page.getByRole('checkbox', { name: 'Select all' }).check();
  await page.locator('.ff-selection-bar').getByText('file(s) selected').waitFor();
  assert.equal(await page.locator('.ff-selection-bar span').first().textContent(), '2 file(s) selected (5.5 GB)');
  await page.screenshot({ path: shot('large-files.png') });

  await page.evaluate(() => {
    window.__table.set('execute_cleanup', { value: {
      success: false, freed_bytes: 4096 * 1024 * 1024, freed_readable: '4 GB', items_removed_count: 1,
      errors: ["Failed to trash '/home/alice/movie.mkv': busy"],
    } });
    window.__table.set('get_large_files', { value: [] });
  });
  await page.locator('.ff-selection-bar').getByRole('button', { name: 'Move to Trash' }).click();
  const dialog = page.getByRole('dialog', { name: 'Move Selected Large Files to Trash' });
  await dialog.getByText('Are you sure you want to move 2 large file(s) totaling 5.5 GB to the system Trash?').waitFor();
  assert.deepEqual(await dialog.locator('.confirm-item').allTextContents(), ['disk.img (4096 MB)', 'movie.mkv (1500 MB)']);
  await dialog.getByRole('button', { name: 'Move to Trash' }).click();
  await toast(page, '1 item could not be moved to Trash');
  assert.deepEqual(await toastTexts(page), [['success', 'Moved 1 items to Trash'], ['warning', '1 item could not be moved to Trash']]);
  assert.deepEqual(await callsOf(page, 'execute_cleanup'), [
    { items: ['/home/alice/disk.img', '/home/alice/movie.mkv'], moveToTrash: true },
  ]);
  await page.getByText('No files larger than 1 GB found in /home.').waitFor();
  assert.deepEqual(errors, []);
});

test('large folders: list, descend, empty state', async (t) => {
  const folder = (parent, name, size, files, folders) => ({
    path: `${parent}/${name}`, name, size, file_count: files, folder_count: folders, readable_size: `${Math.round(size / MiB)} MB`,
  });
  const { page, errors } = await hosted(t, {
    get_large_folders: { byArg: 'targetPath', values: {
      '/home': [folder('/home', 'alice', 48000 * MiB, 152340, 8120), folder('/home', 'Shared', 1200 * MiB, 310, 12)],
      '/home/Shared': [],
    } },
  });
  await openView(page, 'large-folders');
  const row = page.locator('tbody tr', { hasText: 'alice' });
  await row.waitFor();
  assert.deepEqual(await row.locator('td').allTextContents(), ['alice/home/alice', '152,340', '8,120', '48000 MB', 'Explore']);
  await page.screenshot({ path: shot('large-folders.png') });
  await page.locator('tbody tr', { hasText: 'Shared' }).getByRole('button', { name: 'Explore' }).click();
  await page.getByText('No subdirectories found in /home/Shared.').waitFor();
  assert.equal(await page.locator('.ff-location').textContent(), '/home/Shared');
  assert.deepEqual(await callsOf(page, 'get_large_folders'), [
    { targetPath: '/home', limit: 50 }, { targetPath: '/home/Shared', limit: 50 },
  ]);
  assert.deepEqual(errors, []);
});

test('duplicates: preselection, Keep Newest, "All Files" sends 0, an empty answer', async (t) => {
  const { page, errors } = await hosted(t, { find_duplicates: { value: GROUPS } });
  await openView(page, 'duplicates');
  await page.getByText('Duplicate Group #2').waitFor();
  assert.deepEqual(await callsOf(page, 'find_duplicates'), [{ targetPath: '/home', minSizeBytes: 10240 }]);
  assert.equal(await page.locator('.ff-toolbar .btn-primary').count(), 0);
  assert.deepEqual(await checkedPaths(page), [
    '/home/alice/Downloads/clip.mp4', '/home/alice/Desktop/clip (copy).mp4', '/home/alice/Downloads/report.pdf',
  ]);
  assert.equal(await page.locator('.dup-summary-line').textContent(), 'Total reclaimable: 48.3 MB • Selected: 48.3 MB (3 files)');
  await page.screenshot({ path: shot('duplicates.png') });

  await page.getByRole('button', { name: 'Keep Newest' }).click();
  assert.deepEqual(await checkedPaths(page), [
    '/home/alice/Videos/clip.mp4', '/home/alice/Desktop/clip (copy).mp4', '/home/alice/Documents/report.pdf',
  ]);

  await page.evaluate(() => window.__table.set('find_duplicates', { value: [] }));
  await page.getByRole('button', { name: 'All Files' }).click();
  await toast(page, 'No duplicate files found in selected directory');
  await page.getByText('No Duplicate Files Detected').waitFor();
  assert.deepEqual((await callsOf(page, 'find_duplicates')).at(-1), { targetPath: '/home', minSizeBytes: 0 });
  assert.equal(await page.locator('.dup-summary').count(), 0);
  assert.equal(await page.getByRole('button', { name: 'All Files' }).getAttribute('class'), 'btn btn-sm btn-primary');
  await page.screenshot({ path: shot('duplicates-empty.png') });
  assert.deepEqual(errors, []);
});

test('duplicates: every copy selected warns; a cleanup with errors shows the warning toast and a history record', async (t) => {
  const { page, errors } = await hosted(t, {
    find_duplicates: { value: GROUPS },
    execute_cleanup: { value: {
      success: false, freed_bytes: 24 * MiB, freed_readable: '24 MB', items_removed_count: 1,
      errors: ["Failed to trash '/home/alice/Desktop/clip (copy).mp4': busy", "Skipped '/home/alice/Downloads/report.pdf': no"],
    } },
  });
  await openView(page, 'duplicates');
  await page.getByText('Duplicate Group #2').waitFor();
  await page.getByRole('checkbox', { name: 'Select /home/alice/Documents/report.pdf' }).check();
  await page.getByRole('button', { name: /^Trash Selected/ }).click();
  const dialog = page.getByRole('dialog', { name: 'Move Duplicates to Trash' });
  await dialog.getByRole('alert').waitFor();
  assert.equal(await dialog.getByRole('alert').textContent(),
    'Every copy of 1 group is selected: none of its files will remain outside the Trash.');
  assert.equal((await dialog.locator('.confirm-message').textContent()).includes('Original versions will remain intact.'), false);
  await page.screenshot({ path: shot('duplicates-confirm-every-copy.png') });
  await dialog.getByRole('button', { name: 'Cancel' }).click();

  await page.getByRole('checkbox', { name: 'Select /home/alice/Documents/report.pdf' }).uncheck();
  await page.getByRole('button', { name: 'Trash Selected (48.3 MB)' }).click();
  await dialog.getByText('Are you sure you want to move 3 duplicate file(s) totaling 48.3 MB to the system Trash? Original versions will remain intact.').waitFor();
  await dialog.getByRole('button', { name: 'Move to Trash' }).click();
  await toast(page, '2 items could not be moved to Trash');
  assert.deepEqual(await toastTexts(page), [
    ['success', 'Cleaned 1 duplicate files (24 MB freed)'], ['warning', '2 items could not be moved to Trash'],
  ]);
  assert.deepEqual(await callsOf(page, 'execute_cleanup'), [{
    items: ['/home/alice/Downloads/clip.mp4', '/home/alice/Desktop/clip (copy).mp4', '/home/alice/Downloads/report.pdf'],
    moveToTrash: true,
  }]);
  const history = JSON.parse(await page.evaluate(() => localStorage.getItem('quorlin_history')));
  assert.deepEqual(history.map((h) => [h.type, h.summary, h.bytesReclaimed]), [['cleanup', 'Removed 1 duplicate files', 24 * MiB]]);
  assert.equal((await callsOf(page, 'find_duplicates')).length, 2);
  assert.deepEqual(errors, []);
});

test('duplicates: a slow older scan answered after a newer one is ignored', async (t) => {
  const { page, errors } = await hosted(t, { find_duplicates: { hold: true } });
  await openView(page, 'duplicates');
  await page.getByText('Analyzing file sizes and computing SHA256 checksums...').waitFor();
  await page.screenshot({ path: shot('duplicates-loading.png') });
  await page.getByRole('button', { name: '> 1 MB' }).click();
  await page.waitForFunction(() => window.__table.count('find_duplicates') === 2);
  const newer = [group(2 * MiB, [dup('/home/alice/a.bin', 2 * MiB, 1, true), dup('/home/alice/b.bin', 2 * MiB, 2)])];
  await page.evaluate((groups) => window.__table.settle('find_duplicates', 1, groups), newer);
  await page.getByText('Found 1 duplicate groups').waitFor();
  await page.evaluate((groups) => window.__table.settle('find_duplicates', 0, groups), GROUPS);
  assert.equal(await page.getByText('Found 1 duplicate groups').count(), 1);
  assert.equal(await page.getByText('Duplicate Group #2').count(), 0);
  assert.deepEqual(await checkedPaths(page), ['/home/alice/b.bin']);
  assert.deepEqual(errors, []);
});

// The storage analyzer, the treemap, the overview and the history in Chromium
// with the fake host. Commands whose timing matters (a running scan, pause,
// resume, cancel) are held until the test answers them.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { OUT_DIR, useBrowser } from './support/harness.mjs';
import { sampleRecord } from '../src/test/recordShapes.js';

const rig = useBrowser();
const shot = (name) => `${OUT_DIR}${name}`;
const GiB = 1024 ** 3;

const OVERVIEW = {
  total_space: 512 * GiB,
  used_space: 301 * GiB,
  free_space: 211 * GiB,
  usage_percentage: 58.8,
  root_drive: null,
  drives: [
    { name: '/dev/nvme0n1p2', mount_point: '/', total_space: 480 * GiB, available_space: 200 * GiB, used_space: 280 * GiB, file_system: 'ext4', is_removable: false, is_root: true, usage_percentage: 58.3 },
    { name: '/dev/sdb1', mount_point: '/media/usb', total_space: 32 * GiB, available_space: 11 * GiB, used_space: 21 * GiB, file_system: 'vfat', is_removable: true, is_root: false, usage_percentage: 65.6 },
  ],
  categories: [],
  total_files_scanned: 0,
  total_folders_scanned: 0,
  scan_time_ms: 0,
};

const file = (i, category = 'Videos') => ({
  path: `/home/u/Videos/clip-${i}.mkv`,
  name: `clip-${i}.mkv`,
  size: (40 - i) * 1024 ** 2,
  modified: 1700000000,
  category,
  readable_size: `${40 - i} MB`,
});

const SCAN_RESULT = {
  root_path: '/home',
  total_bytes: 3.5 * GiB,
  file_count: 1234,
  folder_count: 87,
  duration_ms: 1530,
  categories: [
    { name: 'Videos', bytes: 2 * GiB, formatted: '2 GB', file_count: 12, percentage: 57.1, color: '#e01b24' },
    { name: 'Documents', bytes: 1 * GiB, formatted: '1 GB', file_count: 900, percentage: 28.6, color: '#3584e4' },
    { name: 'Other', bytes: 0.5 * GiB, formatted: '512 MB', file_count: 322, percentage: 14.3, color: '#888888' },
  ],
  extension_stats: { mkv: 2 * GiB },
  largest_files: Array.from({ length: 14 }, (_, i) => file(i)),
  largest_folders: [
    { path: '/home/u/Videos', name: 'Videos', size: 2 * GiB, file_count: 12, folder_count: 0, readable_size: '2 GB' },
    { path: '/home/u/Documents', name: 'Documents', size: GiB, file_count: 900, folder_count: 0, readable_size: '1 GB' },
  ],
};

const TREE = {
  name: 'home',
  path: '/home',
  value: 10 * GiB,
  is_dir: true,
  category: 'Folder',
  file_count: 400,
  children: [
    { name: 'u', path: '/home/u', value: 7 * GiB, is_dir: true, category: 'Folder', file_count: 300, children: [] },
    { name: 'backup.tar.zst', path: '/home/backup.tar.zst', value: 2 * GiB, is_dir: false, category: 'Archives', file_count: 1, children: [] },
    { name: 'notes.txt', path: '/home/notes.txt', value: 1 * GiB, is_dir: false, category: 'Documents', file_count: 1, children: [] },
  ],
};

const FIXTURES = {
  answers: {
    get_storage_overview: OVERVIEW,
    get_system_info: sampleRecord('SystemInfoData', {
      os_name: 'Debian GNU/Linux', os_version: '13 (trixie)', kernel_version: '6.12.48-amd64', desktop_environment: 'GNOME', uptime_readable: '2d 3h',
    }),
    get_hardware_info: sampleRecord('HardwareInfoData'),
    get_cpu_usage: { overall_usage: 31.6, core_count: 4, physical_core_count: 2, cores: [], brand: 'Test CPU', frequency_mhz: 2400, load_average: [0.52, 0.61, 0.7] },
    get_memory_usage: sampleRecord('MemoryUsageInfo', { total_bytes: 16 * GiB, used_bytes: 6 * GiB, usage_percentage: 37.5 }),
    get_network_stats: sampleRecord('NetworkStatsInfo', { rx_speed_readable: '12.5 KB/s', tx_speed_readable: '3 KB/s' }),
    get_treemap_data: TREE,
    reveal_path: null,
  },
};

// Holds the named commands: each call waits until the test answers it with
// window.__answerHeld(cmd, value) or window.__failHeld(cmd, text).
async function holdCommands(page, names) {
  await page.evaluate((held) => {
    const host = window.__VELMORA_INTERNALS__;
    const original = host.invoke;
    const waiting = {};
    host.invoke = (cmd, args) => {
      if (!held.includes(cmd)) return original(cmd, args);
      window.__fakeHost.calls.push({ cmd, args: JSON.parse(JSON.stringify(args ?? {})) });
      return new Promise((resolve, reject) => {
        (waiting[cmd] ??= []).push({ resolve, reject });
      });
    };
    window.__heldCount = (cmd) => (waiting[cmd] ?? []).length;
    // Both wait until the page has handled the answer.
    window.__answerHeld = (cmd, value) => {
      waiting[cmd].shift().resolve(value);
      return window.__fakeHost.settled();
    };
    window.__failHeld = (cmd, text) => {
      waiting[cmd].shift().reject(text);
      return window.__fakeHost.settled();
    };
  }, names);
}

const callsOf = (page, cmd) =>
  page.evaluate((c) => window.__fakeHost.calls.filter((x) => x.cmd === c).map((x) => x.args), cmd);
const emitProgress = (page, payload) => page.evaluate((p) => window.__fakeHost.emit('scan-progress', p), payload);
const waitHeld = (page, cmd, n = 1) => page.waitForFunction(([c, k]) => window.__heldCount(c) >= k, [cmd, n]);
const sidebar = (page, label) => page.locator('.sidebar').getByRole('button', { name: label, exact: true });

async function openStorage(t) {
  const opened = await rig.open({ fixtures: FIXTURES });
  t.after(() => opened.context.close());
  const { page } = opened;
  await page.waitForFunction(() => window.__fakeHost.listenerCount('scan-progress') === 1);
  await holdCommands(page, ['start_storage_scan', 'pause_storage_scan', 'resume_storage_scan', 'cancel_storage_scan']);
  await sidebar(page, 'Storage Analyzer').click();
  await page.getByText('No Storage Scan Performed Yet').waitFor();
  return opened;
}

test('a scan shows its progress, its result and its history record', async (t) => {
  const { page, errors } = await openStorage(t);
  await page.getByRole('button', { name: 'Start Scan' }).click();
  await waitHeld(page, 'start_storage_scan');
  assert.deepEqual(await callsOf(page, 'start_storage_scan'), [
    { targetPath: '/home', maxDepth: 15, scanHidden: false, excludedPaths: ['/tmp', '/proc', '/sys', '/dev', '.git'] },
  ]);
  await page.getByText('Starting analysis...').waitFor();
  assert.equal(await page.locator('.sv-progress-path').textContent(), '/home');
  assert.equal(await page.locator('.header').getByText('Analyzing').count(), 1);

  await emitProgress(page, {
    current_path: '/home/u/Videos/clip-3.mkv',
    files_scanned: 812,
    folders_scanned: 40,
    bytes_scanned: 1.5 * GiB,
    progress_percent: null,
    phase: 'Analyzing filesystem',
    is_complete: false,
  });
  await page.getByText('Analyzing filesystem').waitFor();
  const stats = await page.locator('.sv-progress-stat-value').allTextContents();
  assert.deepEqual(stats, ['812', '1.5 GB', '40']);
  assert.equal(await page.locator('.sv-progress-path').textContent(), '/home/u/Videos/clip-3.mkv');
  await page.screenshot({ path: shot('storage-progress.png') });

  await emitProgress(page, {
    current_path: '/home',
    files_scanned: 1234,
    folders_scanned: 87,
    bytes_scanned: 3.5 * GiB,
    progress_percent: 100.0,
    phase: 'Scan complete',
    is_complete: true,
  });
  await page.evaluate((r) => window.__answerHeld('start_storage_scan', r), SCAN_RESULT);
  await page.getByText('Total Analyzed').waitFor();
  await page.getByText('Storage scan completed successfully').waitFor();
  assert.equal(await page.locator('.sv-stat-value').first().textContent(), '3.5 GB');
  assert.equal(await page.getByText('14 items').count(), 1);
  assert.equal(await page.locator('.sv-top').first().locator('tbody tr').count(), 10);
  await page.screenshot({ path: shot('storage-result.png'), fullPage: true });

  await sidebar(page, 'History').click();
  await page.getByText('Scanned 1,234 files in /home').waitFor();
  await page.screenshot({ path: shot('history.png') });

  // The result survives a change of view.
  await sidebar(page, 'Storage Analyzer').click();
  await page.getByText('Total Analyzed').waitFor();
  assert.deepEqual(errors, []);
});

test('cancel toasts once answered, then the rejected scan fills the banner', async (t) => {
  const { page, errors } = await openStorage(t);
  await page.getByRole('button', { name: 'Run Initial Scan' }).click();
  await waitHeld(page, 'start_storage_scan');
  await page.getByRole('button', { name: 'Cancel Scan' }).click();
  await waitHeld(page, 'cancel_storage_scan');
  // Nothing changes before the back end answers.
  assert.equal(await page.getByRole('button', { name: 'Cancel Scan' }).count(), 1);
  assert.equal(await page.getByText('Scan cancelled').count(), 0);

  await page.evaluate(() => window.__answerHeld('cancel_storage_scan', null));
  await page.getByText('Scan cancelled').waitFor();
  await page.evaluate(() => window.__failHeld('start_storage_scan', 'Scan was cancelled by the user.'));
  const banner = page.getByRole('alert');
  await banner.waitFor();
  assert.equal(await banner.textContent(), 'Scan was cancelled by the user.');
  await page.getByText('No Storage Scan Performed Yet').waitFor();
  await page.screenshot({ path: shot('storage-cancelled.png') });
  assert.deepEqual(errors, []);
});

test('pause and resume change the view only after their commands answer', async (t) => {
  const { page, errors } = await openStorage(t);
  await page.getByRole('button', { name: 'Start Scan' }).click();
  await waitHeld(page, 'start_storage_scan');

  await page.getByRole('button', { name: 'Pause' }).click();
  await waitHeld(page, 'pause_storage_scan');
  assert.equal(await page.getByText('Scan Paused').count(), 0);
  assert.equal(await page.getByRole('button', { name: 'Resume' }).count(), 0);
  await page.evaluate(() => window.__answerHeld('pause_storage_scan', null));
  await page.getByText('Scan Paused').waitFor();
  await page.getByRole('button', { name: 'Resume' }).click();
  await waitHeld(page, 'resume_storage_scan');
  assert.equal(await page.getByText('Scan Paused').count(), 1);
  await page.evaluate(() => window.__answerHeld('resume_storage_scan', null));
  await page.getByRole('button', { name: 'Pause' }).waitFor();
  assert.equal(await page.getByText('Scan Paused').count(), 0);

  // A refused pause leaves the view as it was.
  await page.getByRole('button', { name: 'Pause' }).click();
  await waitHeld(page, 'pause_storage_scan');
  const warned = page.waitForEvent('console', (m) => m.type() === 'warning' && m.text().includes('pause_storage_scan'));
  await page.evaluate(() => window.__failHeld('pause_storage_scan', 'bridge closed'));
  await warned;
  assert.equal(await page.getByText('Scan Paused').count(), 0);
  assert.equal(await page.getByRole('button', { name: 'Pause' }).count(), 1);
  assert.deepEqual(errors, []);
});

test('the treemap starts at /home, drills down by double click and walks up to Root', async (t) => {
  const opened = await rig.open({ fixtures: FIXTURES });
  t.after(() => opened.context.close());
  const { page, errors } = opened;
  await sidebar(page, 'Disk Treemap').click();
  await page.locator('[data-testid="treemap-cell"]').first().waitFor();
  assert.deepEqual(await callsOf(page, 'get_treemap_data'), [{ targetPath: '/home', maxDepth: 3 }]);
  const crumbs = () => page.locator('.tm-crumb').allTextContents();
  assert.deepEqual(await crumbs(), ['Root', 'home']);

  const cell = page.locator('[data-testid="treemap-cell"][data-name="u"]');
  await cell.hover();
  await page.getByText('Double click to open').waitFor();
  await cell.click();
  await page.getByTestId('treemap-selection').waitFor();
  await page.screenshot({ path: shot('treemap.png'), fullPage: true });

  await cell.dblclick();
  await page.waitForFunction(() => document.querySelectorAll('.tm-crumb').length === 3);
  assert.deepEqual(await crumbs(), ['Root', 'home', 'u']);
  assert.deepEqual((await callsOf(page, 'get_treemap_data')).at(-1), { targetPath: '/home/u', maxDepth: 3 });

  const up = page.getByTitle('Parent Directory');
  await up.click();
  await page.waitForFunction(() => document.querySelectorAll('.tm-crumb').length === 2);
  await page.locator('[data-testid="treemap-cell"]').first().waitFor();
  await up.click();
  await page.waitForFunction(() => document.querySelectorAll('.tm-crumb').length === 1);
  await page.locator('[data-testid="treemap-cell"]').first().waitFor();
  assert.deepEqual(await crumbs(), ['Root']);
  assert.equal(await up.isDisabled(), true);
  assert.equal(await page.getByTitle('Back').isDisabled(), false);
  assert.deepEqual((await callsOf(page, 'get_treemap_data')).at(-1), { targetPath: '/', maxDepth: 3 });
  assert.deepEqual(errors, []);
});

test('the overview shows the polled figures, the drives and the quick actions', async (t) => {
  const opened = await rig.open({ fixtures: FIXTURES });
  t.after(() => opened.context.close());
  const { page, errors } = opened;
  await page.getByText('Mounted Storage Drives & Partitions').waitFor();
  await page.getByText('↓ 12.5 KB/s').waitFor({ timeout: 10000 });
  await page.getByText('0.52, 0.61, 0.70').waitFor();
  await page.getByText('Debian GNU/Linux 13 (trixie)').waitFor();
  await page.screenshot({ path: shot('overview.png'), fullPage: true });
  await page.getByRole('button', { name: /Deep Storage Scan/ }).click();
  await page.getByText('No Storage Scan Performed Yet').waitFor();
  assert.deepEqual(errors, []);
});

test('settings and their toasts', async (t) => {
  const opened = await rig.open({
    fixtures: FIXTURES,
    storage: { quorlin_use_trash: 'false' },
  });
  t.after(() => opened.context.close());
  const { page, errors } = opened;
  await sidebar(page, 'Settings').click();
  const trash = page.getByRole('checkbox').nth(1);
  assert.equal(await trash.isChecked(), false);
  await page.getByRole('button', { name: 'Save Preferences' }).click();
  await page.getByText('Settings saved successfully').waitFor();
  assert.equal(await page.evaluate(() => localStorage.getItem('velmora_use_trash')), 'false');
  await page.getByRole('button', { name: 'Light Mode', exact: true }).click();
  assert.equal(await page.evaluate(() => document.documentElement.dataset.theme), 'light');
  await page.screenshot({ path: shot('settings-light.png'), fullPage: true });
  assert.deepEqual(errors, []);
});

test('saved settings are where the storage analyzer starts', async (t) => {
  const opened = await rig.open({ fixtures: FIXTURES });
  t.after(() => opened.context.close());
  const { page, errors } = opened;
  await sidebar(page, 'Settings').click();
  await page.getByLabel('Default Excluded Paths (Comma-separated)').fill(' /srv/cache, ,/home/u/.cache ,');
  await page.getByLabel('Default Scan Depth Limit').selectOption('5');
  await page.getByRole('button', { name: 'Save Preferences' }).click();
  await page.getByText('Settings saved successfully').waitFor();
  await holdCommands(page, ['start_storage_scan']);
  await sidebar(page, 'Storage Analyzer').click();
  assert.equal(await page.locator('.sv-controls select').inputValue(), '5');
  await page.getByRole('button', { name: 'Start Scan' }).click();
  await waitHeld(page, 'start_storage_scan');
  assert.deepEqual(await callsOf(page, 'start_storage_scan'), [
    { targetPath: '/home', maxDepth: 5, scanHidden: false, excludedPaths: ['/srv/cache', '/home/u/.cache'] },
  ]);
  assert.deepEqual(errors, []);
});

// A scan of a small home on a large disk: the overview's bar stays filled to the disk's usage, the
// scanned categories as slivers and Other for the rest of the used space.
for (const theme of ['dark', 'light']) {
  test(`the overview after a small scan keeps its bar filled (${theme})`, async (t) => {
    const opened = await rig.open({ fixtures: FIXTURES, storage: { quorlin_theme: theme } });
    t.after(() => opened.context.close());
    const { page, errors } = opened;
    await page.waitForFunction(() => window.__fakeHost.listenerCount('scan-progress') === 1);
    await holdCommands(page, ['start_storage_scan']);
    await sidebar(page, 'Storage Analyzer').click();
    await page.getByRole('button', { name: 'Start Scan' }).click();
    await waitHeld(page, 'start_storage_scan');
    const MiB = 1024 ** 2;
    await page.evaluate((r) => window.__answerHeld('start_storage_scan', r), {
      ...SCAN_RESULT,
      total_bytes: 434 * MiB,
      categories: [
        { name: 'Pictures', bytes: 250 * MiB, formatted: '250 MB', file_count: 40, percentage: 57.6, color: '#06b6d4' },
        { name: 'Documents', bytes: 120 * MiB, formatted: '120 MB', file_count: 300, percentage: 27.6, color: '#3584e4' },
        { name: 'Other', bytes: 64 * MiB, formatted: '64 MB', file_count: 900, percentage: 14.7, color: '#888888' },
      ],
    });
    await page.getByText('Total Analyzed').waitFor();
    await sidebar(page, 'Overview').click();
    await page.getByText('Root Storage').first().waitFor();
    const bar = await page.$$eval('.ov-storage .progress-segment', (segments) => {
      const track = segments[0].parentElement.getBoundingClientRect().width;
      return segments.map((s) => s.getBoundingClientRect().width / track);
    });
    // 301 GiB used of 512 GiB.
    assert.ok(Math.abs(bar.reduce((a, b) => a + b, 0) - 301 / 512) < 0.01, JSON.stringify(bar));
    const legend = await page.$$eval('.ov-legend-row', (rows) => rows.map((r) => r.textContent));
    assert.deepEqual(legend, ['Pictures250 MB', 'Documents120 MB', 'Other300.6 GB']);
    await page.screenshot({ path: shot(`overview-after-scan-${theme}.png`) });
    assert.deepEqual(errors, []);
  });
}

// The applications and cleanup views in Chromium: with the built-in samples
// (no host) and with the fake host answering from fixtures.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { OUT_DIR, headerTitle, useBrowser } from './support/harness.mjs';
import { sampleRecord } from '../src/test/recordShapes.js';

const rig = useBrowser();

const MiB = 1024 * 1024;
const NOW = Math.floor(Date.now() / 1000);
const DAY = 86400;

const item = (id, categoryId, path, size, level = 'Safe') => ({
  id, name: id, path, size_bytes: size, size_readable: `${Math.round(size / 1024)} KB`, category_id: categoryId,
  safety_level: level, description: 'fixture', is_selected: level === 'Safe', file_count: 1, last_modified: null,
});
const category = (id, title, level, defaultSelected, items) => ({
  id, title, description: `About ${title}`, default_selected: defaultSelected, safety_level: level,
  total_bytes: items.reduce((s, i) => s + i.size_bytes, 0), total_readable: 'fixture total', items,
});

const CATALOGUE = {
  total_reclaimable_bytes: 6 * MiB,
  total_reclaimable_readable: '6 MB',
  safe_reclaimable_bytes: 2 * MiB,
  safe_reclaimable_readable: '2 MB',
  categories: [
    category('thumbnails', 'Thumbnail Caches', 'Safe', true, [item('thumb_item', 'thumbnails', '/home/tester/.cache/thumbnails', 512 * 1024)]),
    category('dev_caches', 'Package & Developer Caches', 'Safe', false, [
      item('dev_Pip Package Cache', 'dev_caches', '/home/tester/.cache/pip', 512 * 1024),
      item('dev_Cargo Registry Cache', 'dev_caches', '/home/tester/.cargo/registry/cache', MiB, 'Review'),
    ]),
    category('old_downloads', 'Old Downloads (> 30 days)', 'Review', false, [
      item('old_dl_disk.iso', 'old_downloads', '/home/tester/Downloads/disk.iso', 3 * MiB, 'Review'),
    ]),
    category('temp_files', 'Temporary Scratch Files', 'Review', false, [
      item('tmp_tmp.build', 'temp_files', '/tmp/tmp.build', MiB, 'Review'),
    ]),
  ],
};

const file = (name, size, modified, category) => ({
  path: `/home/tester/Downloads/${name}`, name, size, is_dir: false, modified, extension: null, category, mime_type: null,
});

const FIXTURES = {
  answers: {
    get_storage_overview: {
      total_space: 512 * 1024 ** 3, used_space: 128 * 1024 ** 3, free_space: 384 * 1024 ** 3, usage_percentage: 25.0,
      root_drive: null, drives: [], categories: [], total_files_scanned: 0, total_folders_scanned: 0, scan_time_ms: 0,
    },
    get_system_info: sampleRecord('SystemInfoData', { os_name: 'Debian GNU/Linux' }),
    get_hardware_info: sampleRecord('HardwareInfoData', { cpu: sampleRecord('CpuHardwareInfo', { model: 'Test CPU', logical_cores: 4 }) }),
    scan_cleanup_candidates: CATALOGUE,
    execute_cleanup: { success: true, freed_bytes: 1572864, freed_readable: '1.5 MB', items_removed_count: 3, errors: [] },
    // The same answer serves the home lookup (null path) and the folder itself.
    list_directory: {
      current_path: '/home/tester', parent_path: '/home', total_size: 0,
      items: [
        file('exactly-100MiB.iso', 100 * MiB, NOW - 2 * DAY, 'Installers'),
        file('no-date.zip', 5 * MiB, null, 'Archives'),
        file('old-report.pdf', 2 * MiB, NOW - 45 * DAY, 'Documents'),
        file('clip.mp4', 40 * MiB, NOW - 60 * DAY, 'Videos'),
        file('fresh.txt', 1024, NOW - DAY, 'Documents'),
      ],
    },
    get_trash_items: {
      total_bytes: 3 * MiB, total_readable: '3 MB', file_count: 2,
      items: [
        { id: 'holiday', name: 'holiday', original_path: '/home/tester/My%20Photos/holiday', trash_path: '/t/files/holiday',
          size_bytes: 2 * MiB, size_readable: '2 MB', deletion_date: '2024-05-01T12:30:45', is_dir: true },
        { id: 'todo.txt', name: 'todo.txt', original_path: 'Unknown (trashed todo.txt)', trash_path: '/t/files/todo.txt',
          size_bytes: MiB, size_readable: '1 MB', deletion_date: null, is_dir: false },
      ],
    },
    restore_trash_item: null,
    empty_trash: 3 * MiB,
    get_installed_applications: [
      { id: 'org.gnome.TextEditor', name: 'Text Editor', generic_name: null, comment: 'Edit text files', version: null,
        package_type: 'System Package', exec: 'gnome-text-editor %U', icon_name_or_path: null,
        desktop_file_path: '/usr/share/applications/org.gnome.TextEditor.desktop', install_location: null,
        estimated_size_bytes: null, estimated_size_readable: null, categories: ['GNOME', 'Utility'], is_removable: false, last_modified: null },
      { id: 'snap.notes', name: 'notes', generic_name: null, comment: 'Snap Package', version: '2.1', package_type: 'Snap',
        exec: 'snap run notes', icon_name_or_path: null, desktop_file_path: null, install_location: '/snap/notes',
        estimated_size_bytes: null, estimated_size_readable: null, categories: ['Snap'], is_removable: true, last_modified: null },
    ],
    get_application_leftovers: [
      { app_name: 'retired-app', app_id: 'retired-app', is_app_installed: false, total_size_bytes: 3 * MiB, total_size_readable: '3 MB',
        items: [
          { path: '/home/tester/.config/retired-app', category: 'Configuration', size_bytes: MiB, size_readable: '1 MB', file_count: 2, is_selected: true },
          { path: '/home/tester/.cache/retired-app', category: 'Cache', size_bytes: 2 * MiB, size_readable: '2 MB', file_count: 9, is_selected: true },
        ] },
      { app_name: 'notes', app_id: 'notes', is_app_installed: true, total_size_bytes: 4096, total_size_readable: '4 KB',
        items: [{ path: '/home/tester/.config/notes', category: 'Configuration', size_bytes: 4096, size_readable: '4 KB', file_count: 1, is_selected: true }] },
    ],
    reveal_path: null,
  },
};

const open = async (page, view) => {
  await page.click(`.sidebar-item[data-view="${view}"]`);
};
const callsOf = (page, cmd) =>
  page.evaluate((name) => window.__fakeHost.calls.filter((c) => c.cmd === name).map((c) => c.args), cmd);
const itemBox = (page, id) => page.locator(`[data-item="${id}"] input`);
const checkedItems = (page) =>
  page.$$eval('[data-item]', (rows) => rows.filter((r) => r.querySelector('input').checked).map((r) => r.dataset.item));
const categoryState = (page, id) =>
  page.$eval(`[data-category="${id}"] .cv-group-head input`, (b) => ({ checked: b.checked, mixed: b.indeterminate }));

describe('cleanup views with the built-in samples', () => {
  test('every view shows its empty state word for word; "Empty Trash" is disabled', async () => {
    const { page, context, errors } = await rig.open();
    const EMPTY = [
      ['applications', 'No Applications Match', 'Try changing your search query or filter selection.'],
      ['leftovers', 'No Application Leftovers Found',
        'Your configuration and cache directories are clean with no uninstalled application residue detected.'],
      ['cache', 'No Caches Found', 'Your application caches and temporary storage are clean.'],
      ['downloads', 'No Items in this Category', 'No downloaded files found matching this filter.'],
      ['trash', 'Trash is Empty', 'There are currently no items in your system Trash.'],
      ['cleanup', 'System is Completely Clean', 'No temporary files, old caches, or reclaimable items were found.'],
    ];
    for (const [view, title, description] of EMPTY) {
      await open(page, view);
      await page.locator('.empty-state-title', { hasText: title }).waitFor();
      assert.equal(await page.textContent('.empty-state-title'), title, view);
      assert.equal(await page.textContent('.empty-state-description'), description, view);
      await page.screenshot({ path: `${OUT_DIR}cleanup-mock-${view}.png` });
    }
    await open(page, 'trash');
    assert.equal(await page.isDisabled('button:has-text("Empty Trash")'), true);
    assert.equal(await page.locator('.toast').count(), 0);
    assert.deepEqual(errors, []);
    await context.close();
  });
});

describe('cleanup views with the fake host', () => {
  test('cleanup hub: preselection, mixed box, Select Safe Items, request order, toast and history', async () => {
    const { page, context, errors } = await rig.open({ fixtures: FIXTURES });
    await open(page, 'cleanup');
    assert.equal(await headerTitle(page), 'Cleanup Center');
    await page.locator('[data-category="thumbnails"]').waitFor();
    // A Safe category is chosen whole, its Review item included.
    assert.deepEqual(await checkedItems(page), ['thumb_item', 'dev_Pip Package Cache', 'dev_Cargo Registry Cache']);
    await page.screenshot({ path: `${OUT_DIR}cleanup-hub.png` });

    await itemBox(page, 'dev_Cargo Registry Cache').click();
    assert.deepEqual(await categoryState(page, 'dev_caches'), { checked: false, mixed: true });
    await page.click('[data-category="dev_caches"] .cv-group-head input');
    assert.deepEqual(await categoryState(page, 'dev_caches'), { checked: true, mixed: false });

    await itemBox(page, 'tmp_tmp.build').click();
    await itemBox(page, 'old_dl_disk.iso').click();
    await page.click('button:has-text("Select Safe Items")');
    assert.deepEqual(await checkedItems(page), ['thumb_item', 'dev_Pip Package Cache', 'dev_Cargo Registry Cache']);

    // Chosen back to front; sent in catalogue order.
    await itemBox(page, 'dev_Pip Package Cache').click();
    await itemBox(page, 'dev_Cargo Registry Cache').click();
    await itemBox(page, 'tmp_tmp.build').click();
    await itemBox(page, 'old_dl_disk.iso').click();
    await page.click('button:has-text("Review & Clean")');
    const dialog = page.locator('.modal-card');
    await dialog.waitFor();
    assert.deepEqual(await dialog.locator('.confirm-item').allTextContents(), ['thumb_item', 'old_dl_disk.iso', 'tmp_tmp.build']);
    await page.screenshot({ path: `${OUT_DIR}cleanup-hub-confirm.png` });
    await dialog.locator('button:has-text("Perform Safe Cleanup")').click();
    await page.locator('.toast', { hasText: 'Cleaned 3 item(s) (1.5 MB freed)' }).waitFor();
    assert.deepEqual(await callsOf(page, 'execute_cleanup'), [{
      items: ['/home/tester/.cache/thumbnails', '/home/tester/Downloads/disk.iso', '/tmp/tmp.build'],
      moveToTrash: true,
    }]);
    const history = JSON.parse(await page.evaluate(() => localStorage.getItem('quorlin_history')));
    assert.equal(history.length, 1);
    assert.deepEqual([history[0].type, history[0].summary, history[0].bytesReclaimed],
      ['cleanup', 'System cleanup removed 3 items', 1572864]);
    assert.equal(await page.locator('.modal-card').count(), 0);
    assert.equal((await callsOf(page, 'scan_cleanup_candidates')).length, 2);
    assert.deepEqual(errors, []);
    await context.close();
  });

  test('cache analyzer shows the same catalogue in its own words', async () => {
    const { page, context, errors } = await rig.open({ fixtures: FIXTURES });
    await open(page, 'cache');
    await page.locator('[data-category="thumbnails"]').waitFor();
    assert.equal(await page.locator('button:has-text("Select Safe Items")').count(), 0);
    assert.ok((await page.textContent('.cv-head')).includes('Total reclaimable: 6 MB • Safe to remove without review: 2 MB'));
    await page.screenshot({ path: `${OUT_DIR}cleanup-cache.png` });
    assert.deepEqual(errors, []);
    await context.close();
  });

  test('downloads: 100 MiB is Large, no date is never Old, the header box toggles the shown rows', async () => {
    const { page, context, errors } = await rig.open({ fixtures: FIXTURES });
    await open(page, 'downloads');
    await page.locator('text=exactly-100MiB.iso').waitFor();
    assert.deepEqual((await callsOf(page, 'list_directory')).map((a) => a.path), [null, '/home/tester/Downloads']);
    const shown = () => page.locator('tbody .dl-name').allTextContents();
    const box = (name) => page.locator(`input[aria-label="Select ${name}"]`);
    const header = page.locator('input[aria-label="Select all shown downloads"]');
    await page.screenshot({ path: `${OUT_DIR}cleanup-downloads.png` });

    await page.click('button:has-text("Large (> 100 MB)")');
    assert.deepEqual(await shown(), ['exactly-100MiB.iso']);
    await page.click('button:has-text("Old (> 30 Days)")');
    assert.deepEqual(await shown(), ['clip.mp4', 'old-report.pdf']);

    await page.click('button:has-text("All Downloads")');
    await box('fresh.txt').check();
    await page.click('button:has-text("Old (> 30 Days)")');
    assert.equal(await header.isChecked(), false);
    await header.click();
    assert.equal(await header.isChecked(), true);
    await page.click('button:has-text("All Downloads")');
    assert.deepEqual(
      await Promise.all(['exactly-100MiB.iso', 'no-date.zip', 'old-report.pdf', 'clip.mp4', 'fresh.txt'].map((n) => box(n).isChecked())),
      [false, false, true, true, true],
    );
    assert.equal(await page.textContent('button:has-text("Trash Selected")'), 'Trash Selected (42 MB)');
    await page.click('button:has-text("Old (> 30 Days)")');
    await header.click();
    await page.click('button:has-text("All Downloads")');
    assert.equal(await box('fresh.txt').isChecked(), true);
    assert.equal(await box('clip.mp4').isChecked(), false);
    await page.screenshot({ path: `${OUT_DIR}cleanup-downloads-selected.png` });
    assert.deepEqual(errors, []);
    await context.close();
  });

  test('trash: dates, decoded paths, restore, and the danger-styled emptying', async () => {
    const { page, context, errors } = await rig.open({ fixtures: FIXTURES });
    await open(page, 'trash');
    await page.locator('text=holiday').first().waitFor();
    const row = page.locator('tr', { hasText: 'holiday' });
    assert.equal(await row.locator('td').nth(3).textContent(), '2024-05-01 12:30:45');
    assert.equal(await row.locator('td').nth(1).textContent(), '/home/tester/My Photos/holiday');
    assert.equal(await page.locator('tr', { hasText: 'todo.txt' }).locator('td').nth(3).textContent(), '—');
    await page.screenshot({ path: `${OUT_DIR}cleanup-trash.png` });

    await row.locator('button:has-text("Restore")').click();
    await page.locator('.toast', { hasText: 'Item restored to original location' }).waitFor();
    assert.deepEqual(await callsOf(page, 'restore_trash_item'), [{ trashId: 'holiday' }]);

    await page.click('button:has-text("Empty Trash")');
    const dialog = page.locator('.modal-card');
    await dialog.waitFor();
    assert.equal(await dialog.locator('.modal-badge-danger').count(), 1);
    assert.ok((await dialog.locator('.danger-banner').textContent()).startsWith('Warning:'));
    assert.match(await dialog.locator('button:has-text("Empty Trash Permanently")').getAttribute('class'), /btn-danger/);
    await page.screenshot({ path: `${OUT_DIR}cleanup-trash-confirm.png` });
    await dialog.locator('button:has-text("Empty Trash Permanently")').click();
    await page.locator('.toast', { hasText: 'Trash emptied (3 MB permanently deleted)' }).waitFor();
    assert.deepEqual(errors, []);
    await context.close();
  });

  test('applications and leftovers', async () => {
    const { page, context, errors } = await rig.open({ fixtures: FIXTURES });
    await open(page, 'applications');
    await page.locator('text=Text Editor').first().waitFor();
    assert.equal(await page.textContent('.apps-count'), 'Showing 2 of 2 installed applications');
    await page.screenshot({ path: `${OUT_DIR}cleanup-applications.png` });
    await page.locator('tr', { hasText: 'Text Editor' }).locator('button[title="Reveal .desktop Entry"]').click();
    await page.waitForFunction(() => window.__fakeHost.calls.some((c) => c.cmd === 'reveal_path'));
    assert.deepEqual(await callsOf(page, 'reveal_path'), [{ path: '/usr/share/applications/org.gnome.TextEditor.desktop' }]);
    await page.locator('tr', { hasText: 'notes' }).locator('button:has-text("Leftovers")').click();
    assert.equal(await headerTitle(page), 'Application Leftovers');
    await page.locator('text=retired-app').first().waitFor();
    assert.equal(await page.locator('input[type="checkbox"]:checked').count(), 0);
    assert.equal(await page.locator('[data-candidate="retired-app"] .badge').textContent(), 'Orphaned / Removed');
    assert.equal(await page.locator('[data-candidate="notes"] .badge').textContent(), 'App Installed');
    await page.locator('[data-candidate="retired-app"] .cv-group-head input').check();
    await page.screenshot({ path: `${OUT_DIR}cleanup-leftovers.png` });
    assert.ok((await page.textContent('.cv-selection-bar')).includes('2 leftover folder(s) selected (3 MB)'));
    assert.deepEqual(errors, []);
    await context.close();
  });
});

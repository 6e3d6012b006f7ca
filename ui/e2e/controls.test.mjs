// The page's own controls, measured in Chromium at the window's default 1280x840: the sidebar
// scrolls and keeps the chosen view in sight, check boxes and selects are drawn in the page's
// style in both themes, header and row boxes line up, select text clears its chevron, and the
// trash's dates stay on one line.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { OUT_DIR, headerTitle, useBrowser } from './support/harness.mjs';
import { sampleRecord } from '../src/test/recordShapes.js';

const rig = useBrowser();

const MiB = 1024 * 1024;
const NOW = Math.floor(Date.now() / 1000);
const DAY = 86400;
const download = (name, size, age) => ({
  path: `/home/tester/Downloads/${name}`, name, size, is_dir: false, modified: NOW - age * DAY, extension: null,
  category: 'Documents', mime_type: null,
});
const big = (name, mib) => ({
  path: `/home/tester/${name}`, name, size: mib * MiB, modified: 1700000000, category: 'Videos', readable_size: `${mib} MB`,
});
const dup = (path, first = false) => ({
  path, name: path.split('/').pop(), size: 24 * MiB, modified: 1700000000, hash: 'a'.repeat(64), is_original: first, selected: !first,
});
const cleanupItem = (id, path) => ({
  id, name: id, path, size_bytes: MiB, size_readable: '1 MB', category_id: 'thumbnails', safety_level: 'Safe',
  description: 'fixture', is_selected: true, file_count: 1, last_modified: null,
});

const FIXTURES = {
  answers: {
    get_storage_overview: {
      total_space: 512 * 1024 ** 3, used_space: 128 * 1024 ** 3, free_space: 384 * 1024 ** 3, usage_percentage: 25.0,
      root_drive: null, drives: [], categories: [], total_files_scanned: 0, total_folders_scanned: 0, scan_time_ms: 0,
    },
    get_system_info: sampleRecord('SystemInfoData', { os_name: 'Debian GNU/Linux' }),
    get_hardware_info: sampleRecord('HardwareInfoData', { cpu: sampleRecord('CpuHardwareInfo', { model: 'Test CPU', logical_cores: 4 }) }),
    list_directory: {
      current_path: '/home/tester', parent_path: '/home', total_size: 0,
      items: [download('report.pdf', 2 * MiB, 45), download('notes.txt', 4096, 2), download('setup.iso', 90 * MiB, 60)],
    },
    get_large_files: [big('disk.img', 4096), big('movie.mkv', 1500), big('backup.tar', 700)],
    find_duplicates: [{
      hash: 'a'.repeat(64), size: 24 * MiB, reclaimable_size: 24 * MiB,
      files: [dup('/home/tester/Videos/clip.mp4', true), dup('/home/tester/Downloads/clip.mp4')],
    }],
    get_trash_items: {
      total_bytes: 3 * MiB, total_readable: '3 MB', file_count: 2,
      items: [
        { id: 'holiday', name: 'holiday', original_path: '/home/tester/My%20Photos/holiday', trash_path: '/t/files/holiday',
          size_bytes: 2 * MiB, size_readable: '2 MB', deletion_date: '2024-05-01T12:30:45', is_dir: true },
        { id: 'todo.txt', name: 'todo.txt', original_path: '/home/tester/todo.txt', trash_path: '/t/files/todo.txt',
          size_bytes: MiB, size_readable: '1 MB', deletion_date: '2024-12-31T23:59:59', is_dir: false },
      ],
    },
    get_application_leftovers: [
      { app_name: 'retired-app', app_id: 'retired-app', is_app_installed: false, total_size_bytes: 3 * MiB, total_size_readable: '3 MB',
        items: [{ path: '/home/tester/.config/retired-app', category: 'Configuration', size_bytes: 3 * MiB, size_readable: '3 MB', file_count: 2, is_selected: true }] },
    ],
    scan_cleanup_candidates: {
      total_reclaimable_bytes: 2 * MiB, total_reclaimable_readable: '2 MB', safe_reclaimable_bytes: 2 * MiB, safe_reclaimable_readable: '2 MB',
      categories: [{
        id: 'thumbnails', title: 'Thumbnail Caches', description: 'About thumbnails', default_selected: true, safety_level: 'Safe',
        total_bytes: 2 * MiB, total_readable: '2 MB',
        items: [cleanupItem('a', '/home/tester/.cache/thumbnails/a'), cleanupItem('b', '/home/tester/.cache/thumbnails/b')],
      }],
    },
  },
};

// Views with check boxes, and what shows once each has its rows.
const BOX_VIEWS = [
  ['storage', '.sv-check input'],
  ['large-files', '.ff-table tbody input'],
  ['duplicates', '.dup-file input'],
  ['leftovers', '.cv-row input'],
  ['downloads', '.cv-table tbody input'],
  ['cleanup', '.cv-row input'],
  ['settings', '.st-row input'],
];
const THEMES = { dark: { input: 'rgb(36, 36, 36)' }, light: { input: 'rgb(255, 255, 255)' } };

const openView = (page, view) => page.click(`.sidebar-item[data-view="${view}"]`);

// Whether `selector`'s element shows whole inside the sidebar's list.
const inSidebarView = (page, selector) =>
  page.evaluate((sel) => {
    const nav = document.querySelector('.sidebar-nav').getBoundingClientRect();
    const item = document.querySelector(sel).getBoundingClientRect();
    return item.top >= nav.top && item.bottom <= nav.bottom;
  }, selector);

describe('controls at the default window size', () => {
  test('the sidebar scrolls and keeps the view chosen by a shortcut or the quick search in sight', async () => {
    const { page, context, errors } = await rig.open();
    const sizes = await page.$eval('.sidebar-nav', (n) => ({ scroll: n.scrollHeight, client: n.clientHeight }));
    assert.ok(sizes.scroll > sizes.client, `the list is taller than its room: ${JSON.stringify(sizes)}`);
    // The footer and brand stay in the window.
    assert.ok(await page.$eval('.sidebar', (s) => s.getBoundingClientRect().bottom <= window.innerHeight));
    assert.equal(await inSidebarView(page, '[data-view="settings"]'), false);

    await page.keyboard.press('Control+,');
    assert.equal(await headerTitle(page), 'Preferences & Settings');
    await page.waitForFunction(() => document.querySelector('.sidebar-nav').scrollTop > 0);
    assert.equal(await inSidebarView(page, '.sidebar-item.active'), true);

    await page.keyboard.press('Control+k');
    const input = page.getByPlaceholder('Search commands, tools, views, and settings...');
    await input.fill('Dashboard');
    await page.keyboard.press('Enter');
    assert.equal(await headerTitle(page), 'System Overview');
    assert.equal(await inSidebarView(page, '.sidebar-item.active'), true);

    await page.keyboard.press('Control+k');
    await input.fill('SMART');
    await page.keyboard.press('Enter');
    assert.equal(await headerTitle(page), 'Storage Drive Health');
    assert.equal(await inSidebarView(page, '.sidebar-item.active'), true);
    assert.deepEqual(errors, []);
    await context.close();
  });

  for (const [theme, colours] of Object.entries(THEMES)) {
    test(`check boxes are the page's own in the ${theme} theme, and a header's box lines up with its rows'`, async () => {
      const { page, context, errors } = await rig.open({ fixtures: FIXTURES, storage: { quorlin_theme: theme } });
      assert.equal(await page.getAttribute('html', 'data-theme'), theme);
      for (const [view, rowBoxes] of BOX_VIEWS) {
        await openView(page, view);
        await page.locator(rowBoxes).first().waitFor();
        const boxes = await page.$$eval('main input[type="checkbox"], .content-scroll input[type="checkbox"]', (all) =>
          all.map((b) => {
            const s = getComputedStyle(b);
            const r = b.getBoundingClientRect();
            return { appearance: s.appearance, width: r.width, height: r.height, background: s.backgroundColor,
              checked: b.checked, label: b.getAttribute('aria-label') };
          }));
        assert.ok(boxes.length > 0, view);
        for (const box of boxes) {
          assert.equal(box.appearance, 'none', view);
          assert.deepEqual([box.width, box.height], [16, 16], view);
          if (!box.checked) assert.equal(box.background, colours.input, `${view}: an empty box is the input colour`);
          else assert.notEqual(box.background, colours.input, `${view}: a ticked box is filled`);
        }
        await page.screenshot({ path: `${OUT_DIR}controls-${theme}-${view}.png` });
      }
      // Header and row boxes share one column centre.
      for (const [view, header, rows] of [
        ['large-files', '.ff-table thead input', '.ff-table tbody input'],
        ['downloads', '.cv-table thead input', '.cv-table tbody input'],
      ]) {
        await openView(page, view);
        await page.locator(rows).first().waitFor();
        const centre = (sel) => page.$$eval(sel, (all) => all.map((b) => {
          const r = b.getBoundingClientRect();
          return r.left + r.width / 2;
        }));
        const [head] = await centre(header);
        for (const x of await centre(rows)) assert.ok(Math.abs(x - head) < 0.5, `${view}: ${x} against ${head}`);
      }
      // Role and name are the native check box's.
      await openView(page, 'large-files');
      await page.getByRole('checkbox', { name: 'Select all' }).check();
      assert.equal(await page.getByRole('checkbox', { name: 'Select disk.img' }).isChecked(), true);
      assert.deepEqual(errors, []);
      await context.close();
    });
  }

  test('every select leaves its chevron clear of its text', async () => {
    const { page, context, errors } = await rig.open({ fixtures: FIXTURES });
    for (const view of ['storage', 'treemap', 'large-files', 'settings']) {
      await openView(page, view);
      await page.locator('.content-scroll select').first().waitFor();
      const selects = await page.$$eval('.content-scroll select', (all) => all.map((s) => {
        const style = getComputedStyle(s);
        const probe = document.createElement('span');
        probe.style.font = style.font;
        probe.style.whiteSpace = 'pre';
        probe.textContent = s.options[s.selectedIndex]?.text ?? '';
        document.body.appendChild(probe);
        const text = probe.getBoundingClientRect().width;
        probe.remove();
        return {
          text,
          room: s.clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight),
          right: parseFloat(style.paddingRight),
          appearance: style.appearance,
        };
      }));
      for (const s of selects) {
        assert.equal(s.appearance, 'none', view);
        // The chevron is 10 px wide and 10 px from the edge.
        assert.ok(s.right >= 24, `${view}: padding-right ${s.right}`);
        assert.ok(s.text <= s.room + 0.5, `${view}: text ${s.text} in ${s.room}`);
      }
    }
    assert.deepEqual(errors, []);
    await context.close();
  });

  test('the trash lists each deletion date on one line', async () => {
    const { page, context, errors } = await rig.open({ fixtures: FIXTURES });
    await openView(page, 'trash');
    await page.getByText('holiday', { exact: true }).waitFor();
    const cells = await page.$$eval('.cv-table tr', (rows) => rows.map((r) => {
      const cell = r.children[3];
      const range = document.createRange();
      range.selectNodeContents(cell);
      return { text: cell.textContent, lines: range.getClientRects().length, cut: cell.scrollWidth > cell.clientWidth };
    }));
    assert.equal(cells[0].text, 'Deleted Date');
    for (const c of cells) assert.deepEqual([c.text, c.lines, c.cut], [c.text, 1, false]);
    await page.screenshot({ path: `${OUT_DIR}controls-trash.png` });
    assert.deepEqual(errors, []);
    await context.close();
  });
});

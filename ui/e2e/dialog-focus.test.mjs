// Modal dialogs driven from the keyboard in Chromium: the focus goes into a dialog when it opens,
// Tab and Shift+Tab never leave it for the sidebar behind, and closing it puts the focus back on
// the control that opened it.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { OUT_DIR, headerTitle, useBrowser } from './support/harness.mjs';

const rig = useBrowser();
const MiB = 1024 * 1024;

const FIXTURES = {
  answers: {
    get_storage_overview: {
      total_space: 512 * 1024 ** 3, used_space: 128 * 1024 ** 3, free_space: 384 * 1024 ** 3, usage_percentage: 25.0,
      root_drive: null, drives: [], categories: [], total_files_scanned: 0, total_folders_scanned: 0, scan_time_ms: 0,
    },
    get_system_info: { os_name: 'Debian GNU/Linux' },
    get_hardware_info: { cpu: {} },
    get_trash_items: {
      total_bytes: 3 * MiB, total_readable: '3 MB', file_count: 2,
      items: [
        { id: 'holiday', name: 'holiday', original_path: '/home/tester/holiday', trash_path: '/t/files/holiday',
          size_bytes: 2 * MiB, size_readable: '2 MB', deletion_date: '2024-05-01T12:30:45', is_dir: true },
        { id: 'todo.txt', name: 'todo.txt', original_path: '/home/tester/todo.txt', trash_path: '/t/files/todo.txt',
          size_bytes: MiB, size_readable: '1 MB', deletion_date: '2024-12-31T23:59:59', is_dir: false },
      ],
    },
    empty_trash: 3 * MiB,
  },
};

// Where the focus is: inside the open dialog, or the text of the control that has it.
const focus = (page) =>
  page.evaluate(() => {
    const el = document.activeElement;
    return {
      inDialog: Boolean(el?.closest('[role="dialog"]')),
      text: (el?.getAttribute('aria-label') || el?.textContent || el?.tagName || '').trim(),
      ring: el ? getComputedStyle(el).outlineStyle : 'none',
    };
  });

async function tabAround(page, dialogName, presses) {
  for (const key of ['Tab', 'Shift+Tab']) {
    for (let i = 0; i < presses; i += 1) {
      await page.keyboard.press(key);
      const where = await focus(page);
      assert.equal(where.inDialog, true, `${dialogName}: ${key} #${i + 1} left the dialog for "${where.text}"`);
    }
  }
}

describe('modal dialogs and the keyboard', () => {
  test('a confirmation keeps the focus until it is answered, then gives it back to its button', async () => {
    const { page, context, errors } = await rig.open({ fixtures: FIXTURES });
    await page.click('.sidebar-item[data-view="trash"]');
    await page.getByText('todo.txt', { exact: true }).waitFor();
    const opener = page.getByRole('button', { name: 'Empty Trash', exact: true });
    await opener.focus();
    await page.keyboard.press('Enter');
    const dialog = page.getByRole('dialog', { name: 'Empty System Trash' });
    await dialog.waitFor();
    assert.deepEqual(await focus(page), { inDialog: true, text: 'Cancel', ring: 'solid' });

    // More presses than the dialog has controls, both ways round.
    await tabAround(page, 'confirmation', 7);
    // Cancel, Empty Trash Permanently, Close, and round again.
    await page.keyboard.press('Tab');
    assert.equal((await focus(page)).text, 'Empty Trash Permanently');
    await page.screenshot({ path: `${OUT_DIR}dialog-keyboard-focus.png` });

    // Enter acts inside the dialog only: the view behind stays, nothing was emptied.
    await page.keyboard.press('Shift+Tab');
    assert.equal((await focus(page)).text, 'Cancel');
    await page.keyboard.press('Enter');
    await dialog.waitFor({ state: 'detached' });
    assert.equal(await headerTitle(page), 'Trash Manager');
    assert.equal(await page.evaluate(() => window.__fakeHost.calls.some((c) => c.cmd === 'empty_trash')), false);
    assert.equal(await opener.evaluate((el) => el === document.activeElement), true);
    assert.deepEqual(errors, []);
    await context.close();
  });

  test('the report export and the quick search hold the focus and give it back on Escape', async () => {
    const { page, context, errors } = await rig.open({ fixtures: FIXTURES });
    const exportButton = page.getByRole('button', { name: 'Export', exact: true });
    await exportButton.focus();
    await page.keyboard.press('Enter');
    await page.getByRole('dialog', { name: 'Export Diagnostic Report' }).waitFor();
    assert.equal((await focus(page)).inDialog, true);
    await tabAround(page, 'export', 9);
    await page.keyboard.press('Escape');
    await page.getByRole('dialog').waitFor({ state: 'detached' });
    assert.equal(await exportButton.evaluate((el) => el === document.activeElement), true);

    const overviewItem = page.locator('.sidebar-item[data-view="overview"]');
    await overviewItem.focus();
    await page.keyboard.press('Control+k');
    await page.getByRole('dialog', { name: 'Quick Search' }).waitFor();
    await tabAround(page, 'quick search', 3);
    await page.keyboard.press('Escape');
    await page.getByRole('dialog').waitFor({ state: 'detached' });
    assert.equal(await overviewItem.evaluate((el) => el === document.activeElement), true);
    assert.deepEqual(errors, []);
    await context.close();
  });
});

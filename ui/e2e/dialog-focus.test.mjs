// Modal dialogs driven from the keyboard in Chromium: the focus goes into a dialog when it opens,
// Tab and Shift+Tab never leave it for the sidebar behind, and closing it puts the focus back on
// the control that opened it.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { OUT_DIR, headerTitle, useBrowser } from './support/harness.mjs';

const rig = useBrowser();
const MiB = 1024 * 1024;

// Only the trash answers: the shell's own requests are refused, which the page takes in its stride.
const trashed = (name, mib) => ({
  id: name, name, original_path: `/home/tester/${name}`, trash_path: `/t/files/${name}`,
  size_bytes: mib * MiB, size_readable: `${mib} MB`, deletion_date: '2025-02-03T04:05:06', is_dir: false,
});
const FIXTURES = {
  answers: {
    get_trash_items: { total_bytes: 5 * MiB, total_readable: '5 MB', file_count: 2, items: [trashed('draft.odt', 4), trashed('todo.txt', 1)] },
    empty_trash: 5 * MiB,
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

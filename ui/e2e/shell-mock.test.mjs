// The built page in Chromium without a host: the built-in samples answer.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { LIVE_PAGE, OUT_DIR, headerSubtitle, headerTitle, useBrowser } from './support/harness.mjs';

const rig = useBrowser();

describe('shell with the built-in samples', () => {
  // Which view has which title is the view table's, checked against it in the shell's unit test; here
  // the built page must show every sidebar item's own header and mark the item chosen.
  test('six groups of 23 items, each showing its own title and subtitle', async () => {
    const { page, context, errors, blocked } = await rig.open();
    const groups = await page.$$eval('.sidebar-group', (gs) =>
      gs.map((g) => [g.querySelector('.sidebar-group-title').textContent,
        [...g.querySelectorAll('.sidebar-item')].map((b) => b.dataset.view)]));
    assert.deepEqual(groups.map(([name]) => name),
      ['Overview', 'Storage & Analysis', 'Applications & Cleanup', 'Performance', 'System', 'Preferences']);
    const ids = groups.flatMap(([, items]) => items);
    assert.equal(new Set(ids).size, 23);
    const headers = [];
    for (const id of ids) {
      await page.click(`.sidebar-item[data-view="${id}"]`);
      assert.equal(await page.getAttribute('.sidebar-item.active', 'data-view'), id);
      assert.equal(await page.locator('.sidebar-item.active').count(), 1, id);
      headers.push([await headerTitle(page), await headerSubtitle(page)]);
    }
    for (const [title, subtitle] of headers) assert.ok(title && subtitle, `${title} / ${subtitle}`);
    assert.equal(new Set(headers.map(([title]) => title)).size, ids.length);
    assert.equal(new Set(headers.map(([, subtitle]) => subtitle)).size, ids.length);
    assert.deepEqual(headers[ids.indexOf('overview')], ['System Overview', 'Storage state & machine performance']);
    assert.deepEqual(headers[ids.indexOf('health')], ['Storage Drive Health', 'SMART telemetry & drive status diagnostics']);
    assert.deepEqual(headers.at(-1), ['Preferences & Settings', 'Configure appearance, exclusions & privacy rules']);
    const footer = await page.textContent('.sidebar-footer');
    for (const part of ['Root Storage', '60%', '1.2 TB / 2 TB']) assert.ok(footer.includes(part), footer);
    assert.deepEqual(errors, []);
    assert.ok(blocked.every((u) => !u.startsWith('http://127.0.0.1')));
    await page.screenshot({ path: `${OUT_DIR}shell-mock-dark.png` });
    await context.close();
  });

  test('quick search: filter, wrap, open and close', async () => {
    const { page, context } = await rig.open();
    await page.keyboard.press('Control+k');
    const input = page.getByPlaceholder('Search commands, tools, views, and settings...');
    await input.waitFor();
    await page.waitForFunction(() => document.activeElement?.classList.contains('quick-search-input'));
    const selected = () => page.textContent('.quick-search-row.selected .quick-search-title');
    await page.keyboard.press('ArrowUp');
    assert.equal(await selected(), 'Preferences & Settings');
    await page.keyboard.press('ArrowDown');
    assert.equal(await selected(), 'Dashboard & Overview');
    await input.fill('zzz');
    assert.equal(await page.textContent('.quick-search-empty'), 'No matches found for "zzz"');
    await input.fill('SMART');
    assert.equal(await page.locator('.quick-search-row').count(), 1);
    await page.keyboard.press('Enter');
    assert.equal(await headerTitle(page), 'Storage Drive Health');
    assert.equal(await page.locator('.quick-search').count(), 0);
    await page.keyboard.press('Control+k');
    await input.waitFor();
    await page.keyboard.press('Escape');
    assert.equal(await page.locator('.quick-search').count(), 0);
    await context.close();
  });

  test('the light theme is applied, stored and kept after a reload', async () => {
    const { page, context } = await rig.open();
    await page.click('[title="Switch to Light Mode"]');
    const state = () => page.evaluate(() => [document.documentElement.dataset.theme, localStorage.getItem('quorlin_theme'),
      getComputedStyle(document.body).backgroundColor]);
    assert.deepEqual(await state(), ['light', 'light', 'rgb(246, 245, 244)']);
    await page.reload();
    await page.waitForSelector(LIVE_PAGE);
    assert.deepEqual(await state(), ['light', 'light', 'rgb(246, 245, 244)']);
    assert.ok(await page.isVisible('[title="Switch to Dark Mode"]'));
    await context.close();
  });

  test('Ctrl+R refreshes without reloading the page', async () => {
    const { page, context } = await rig.open();
    await page.evaluate(() => { window.__stillHere = true; });
    await page.keyboard.press('Control+r');
    await page.getByText('Refreshed system overview').waitFor();
    assert.equal(await page.evaluate(() => window.__stillHere), true);
    await context.close();
  });

  test('the report: Markdown lines, JSON keys and a dated download', async () => {
    const { page, context } = await rig.open();
    await page.click('button[title="Export Report"]');
    const report = page.locator('textarea.export-text');
    await report.waitFor();
    await page.waitForFunction(() => document.querySelector('.export-text').value.includes('## Hardware'));
    const md = (await report.inputValue()).split('\n');
    assert.deepEqual(md.slice(0, 2), ['# Velmora System & Storage Report', '']);
    assert.equal(md[3], '*Application:* Velmora v1.0.0 (Linux x86_64)');
    for (const line of ['- **OS:** Ubuntu 24.04 LTS (Noble Numbat)', '- **Uptime:** 4d 13h 0m',
      '- **CPU:** Intel(R) Core(TM) Ultra 7 155H (16 threads)', '- **Battery:** 84% (Charging)',
      '- **Used Space:** 1228.8 GB (60%)']) {
      assert.ok(md.includes(line), line);
    }
    const download = page.waitForEvent('download');
    await page.click('text=Save File');
    const today = new Date().toISOString().slice(0, 10);
    assert.equal((await download).suggestedFilename(), `velmora-report-${today}.md`);
    await page.click('text=JSON (.json)');
    const json = JSON.parse(await report.inputValue());
    assert.deepEqual(Object.keys(json), ['generatedAt', 'appName', 'version', 'system', 'hardware', 'storageOverview', 'scanResult']);
    assert.equal(json.storageOverview.root_drive.name, 'nvme0n1p2');
    await context.close();
  });
});

// The built page in Chromium without a host: the built-in samples answer.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { OUT_DIR, headerSubtitle, headerTitle, useBrowser } from './support/harness.mjs';

const rig = useBrowser();

const VIEWS = [
  ['overview', 'Overview', 'System Overview', 'Storage state & machine performance'],
  ['storage', 'Storage & Analysis', 'Storage Analyzer', 'Deep filesystem inspection & category distribution'],
  ['treemap', 'Storage & Analysis', 'Interactive Disk Treemap', 'Visual hierarchical space explorer'],
  ['explorer', 'Storage & Analysis', 'File Explorer', 'Integrated disk browser & inspector'],
  ['large-files', 'Storage & Analysis', 'Large File Finder', 'Identify high-capacity videos, archives & disk images'],
  ['large-folders', 'Storage & Analysis', 'Large Folder Finder', 'Analyze heaviest directory structures'],
  ['duplicates', 'Storage & Analysis', 'Duplicate File Finder', 'Cryptographic SHA256 duplicate detection'],
  ['applications', 'Applications & Cleanup', 'Application Manager', 'Manage native, Flatpak & Snap applications'],
  ['leftovers', 'Applications & Cleanup', 'Application Leftovers', 'Identify orphaned cache and configuration remnants'],
  ['cache', 'Applications & Cleanup', 'Cache Analyzer', 'Safe cache inspection with risk classification'],
  ['downloads', 'Applications & Cleanup', 'Downloads Analyzer', 'Organize and clean your Downloads directory'],
  ['trash', 'Applications & Cleanup', 'Trash Manager', 'FreeDesktop trash management & item restoration'],
  ['cleanup', 'Applications & Cleanup', 'Cleanup Center', 'Unified safe space reclamation hub'],
  ['cpu', 'Performance', 'CPU & Processor Monitor', 'Real-time multi-core load & frequencies'],
  ['memory', 'Performance', 'Memory (RAM) Monitor', 'Physical memory, cached buffers & swap analysis'],
  ['network', 'Performance', 'Network Activity', 'Real-time bandwidth usage & interface statistics'],
  ['processes', 'Performance', 'Process Task Manager', 'Task management & resource inspection'],
  ['startup', 'System', 'Startup Applications', 'Manage desktop autostart programs'],
  ['hardware', 'System', 'Hardware Information', 'Processor, graphics, memory & battery specifications'],
  ['health', 'System', 'Storage Drive Health', 'SMART telemetry & drive status diagnostics'],
  ['system-info', 'System', 'System Information', 'Operating system & environment details'],
  ['history', 'Preferences', 'Audit History', 'Local log of previous scans and cleanups'],
  ['settings', 'Preferences', 'Preferences & Settings', 'Configure appearance, exclusions & privacy rules'],
];

describe('shell with the built-in samples', () => {
  test('six groups, 23 items in order, each showing its title and subtitle', async () => {
    const { page, context, errors, blocked } = await rig.open();
    const groups = await page.$$eval('.sidebar-group', (gs) =>
      gs.map((g) => [g.querySelector('.sidebar-group-title').textContent,
        [...g.querySelectorAll('.sidebar-item')].map((b) => b.dataset.view)]));
    const expected = [];
    for (const [id, group] of VIEWS) {
      if (!expected.length || expected[expected.length - 1][0] !== group) expected.push([group, []]);
      expected[expected.length - 1][1].push(id);
    }
    assert.deepEqual(groups, expected);
    for (const [id, , title, subtitle] of VIEWS) {
      await page.click(`.sidebar-item[data-view="${id}"]`);
      assert.equal(await headerTitle(page), title, id);
      assert.equal(await headerSubtitle(page), subtitle, id);
      assert.equal(await page.getAttribute('.sidebar-item.active', 'data-view'), id);
    }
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
    await page.waitForSelector('.app-container');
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

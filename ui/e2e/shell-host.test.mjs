// The built page in Chromium with a fake host answering from fixtures.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { OUT_DIR, headerTitle, useBrowser } from './support/harness.mjs';
import { sampleRecord } from '../src/test/recordShapes.js';

const rig = useBrowser();

const FIXTURES = {
  answers: {
    get_storage_overview: {
      total_space: 512 * 1024 ** 3, used_space: 128 * 1024 ** 3, free_space: 384 * 1024 ** 3,
      usage_percentage: 25.0, root_drive: null, drives: [], categories: [],
      total_files_scanned: 0, total_folders_scanned: 0, scan_time_ms: 0,
    },
    get_system_info: sampleRecord('SystemInfoData', { os_name: 'Debian GNU/Linux', os_version: '12', kernel_version: '6.1.0' }),
    get_hardware_info: sampleRecord('HardwareInfoData', {
      cpu: sampleRecord('CpuHardwareInfo', { model: 'Test CPU', logical_cores: 4 }),
      ram: sampleRecord('RamHardwareInfo', { total_readable: '8 GB' }),
    }),
  },
};

async function listening(page) {
  await page.waitForFunction(() =>
    window.__fakeHost.listenerCount('navigate-to') > 0 && window.__fakeHost.listenerCount('scan-progress') > 0);
}

describe('shell inside a (fake) host', () => {
  test('loads, calls the host, navigate-to switches views and a toast shows', async () => {
    const { page, context, errors } = await rig.open({ fixtures: FIXTURES });
    await listening(page);
    await page.waitForSelector('.sidebar-footer');
    assert.ok((await page.textContent('.sidebar-footer')).includes('128 GB / 512 GB'));
    const calls = await page.evaluate(() => window.__fakeHost.calls.map((c) => c.cmd));
    for (const cmd of ['get_storage_overview', 'get_system_info', 'get_hardware_info', 'plugin:event|listen']) {
      assert.ok(calls.includes(cmd), cmd);
    }
    await page.evaluate(() => window.__fakeHost.emit('navigate-to', 'storage'));
    assert.equal(await headerTitle(page), 'Storage Analyzer');
    assert.equal(await page.getAttribute('.sidebar-item.active', 'data-view'), 'storage');
    await page.evaluate(() => window.__fakeHost.emit('navigate-to', 'nowhere'));
    assert.equal(await headerTitle(page), 'Velmora');
    assert.equal(await page.locator('.sidebar-item.active').count(), 0);
    await page.evaluate(() => window.__fakeHost.emit('navigate-to', 42));
    assert.equal(await headerTitle(page), 'Velmora');
    await page.click('button[title="Rescan"]');
    await page.getByText('Refreshed system overview').waitFor();
    await page.screenshot({ path: `${OUT_DIR}shell-host-storage.png` });
    assert.deepEqual(errors, []);
    await context.close();
  });

  test('scan-progress shows and ends "Analyzing"', async () => {
    const { page, context } = await rig.open({ fixtures: FIXTURES });
    await listening(page);
    const progress = { current_path: '/home/u/a', files_scanned: 10, folders_scanned: 2, bytes_scanned: 4096,
      progress_percent: null, phase: 'Scanning files', is_complete: false };
    await page.evaluate((p) => window.__fakeHost.emit('scan-progress', p), progress);
    await page.locator('.analyzing-pill').waitFor();
    assert.equal(await page.isDisabled('button[title="Rescan"]'), true);
    await page.evaluate((p) => window.__fakeHost.emit('scan-progress', { ...p, progress_percent: 100.0, is_complete: true }), progress);
    await page.locator('.analyzing-pill').waitFor({ state: 'detached' });
    assert.equal(await page.isDisabled('button[title="Rescan"]'), false);
    await context.close();
  });

  test('corrupt stored history does not break the page', async () => {
    const { page, context, errors } = await rig.open({
      fixtures: FIXTURES,
      storage: { quorlin_history: '[{"id": 1, broken', quorlin_theme: '{"x":1}' },
    });
    assert.equal(await page.evaluate(() => document.documentElement.dataset.theme), 'dark');
    await page.click('.sidebar-item[data-view="history"]');
    assert.equal(await headerTitle(page), 'Audit History');
    assert.deepEqual(errors, []);
    await context.close();
  });

  test('a rejected command leaves the page working', async () => {
    const { page, context, errors } = await rig.open({
      fixtures: { ...FIXTURES, errors: { get_storage_overview: 'Storage overview failed: boom' } },
    });
    await listening(page);
    assert.equal(await page.locator('.sidebar-footer').count(), 0);
    await page.click('.sidebar-item[data-view="trash"]');
    assert.equal(await headerTitle(page), 'Trash Manager');
    assert.deepEqual(errors, []);
    await context.close();
  });
});

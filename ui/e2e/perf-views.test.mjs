// The performance and system views in Chromium: first with the page's own
// samples (no host), then with the fake host and a table of 150 processes.
// The page's clock is Playwright's, so polls happen when the test says.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { OUT_DIR, headerTitle, useBrowser } from './support/harness.mjs';
import { sampleRecord } from '../src/test/recordShapes.js';

const rig = useBrowser();
const shot = (name) => `${OUT_DIR}${name}`;
const sidebar = (page, id) => page.click(`.sidebar-item[data-view="${id}"]`);

const proc = (pid, name, cpu, extra = {}) => ({
  pid,
  name,
  exe_path: `/usr/bin/${name}`,
  cmdline: [`/usr/bin/${name}`, '--serve'],
  cpu_usage: cpu,
  memory_bytes: (pid % 97) * 1024 * 1024,
  memory_readable: `${pid % 97} MB`,
  memory_percent: (pid % 97) / 100,
  status: pid % 3 === 0 ? 'Running' : 'Sleeping',
  user: '1000',
  run_time_secs: pid * 10,
  parent_pid: 1,
  ...extra,
});

// 150 processes: the busiest at 5.1 %, one at exactly 5.0 %, the rest below.
const PROCESSES = [
  proc(312, 'postgres', 5.1),
  proc(4100, 'indexer', 5.0),
  ...Array.from({ length: 148 }, (_, i) => proc(5000 + i, `task-${String.fromCharCode(97 + (i % 26))}${i}`, (148 - i) / 50)),
];

const FIXTURES = {
  answers: {
    get_storage_overview: {
      total_space: 512 * 1024 ** 3, used_space: 128 * 1024 ** 3, free_space: 384 * 1024 ** 3,
      usage_percentage: 25.0, root_drive: null, drives: [], categories: [],
      total_files_scanned: 0, total_folders_scanned: 0, scan_time_ms: 0,
    },
    get_system_info: sampleRecord('SystemInfoData', { os_name: 'Debian GNU/Linux', os_version: '13' }),
    get_hardware_info: sampleRecord('HardwareInfoData'),
    get_processes: PROCESSES,
    kill_process: null,
  },
};

// get_processes answers from window.__processList once a test sets it.
async function swappableProcessList(page) {
  await page.evaluate(() => {
    const host = window.__VELMORA_INTERNALS__;
    const original = host.invoke;
    host.invoke = (cmd, args) => {
      if (cmd === 'get_processes' && window.__processList) {
        window.__fakeHost.calls.push({ cmd, args: JSON.parse(JSON.stringify(args ?? {})) });
        return Promise.resolve(JSON.parse(JSON.stringify(window.__processList)));
      }
      return original(cmd, args);
    };
  });
}

const callsOf = (page, cmd) =>
  page.evaluate((c) => window.__fakeHost.calls.filter((x) => x.cmd === c).map((x) => x.args), cmd);
const rows = (page) => page.locator('.pv-table tbody tr[data-pid]');
const rowPids = (page) => page.$$eval('.pv-table tbody tr[data-pid]', (trs) => trs.map((tr) => Number(tr.dataset.pid)));

async function openProcesses(t) {
  const opened = await rig.open({ fixtures: FIXTURES });
  t.after(() => opened.context.close());
  const { page } = opened;
  await page.clock.install();
  await swappableProcessList(page);
  await sidebar(page, 'processes');
  await page.getByText('150 active tasks').waitFor();
  return opened;
}

test('with the built-in samples: monitor, hardware, drive health and system information', async (t) => {
  const { page, context, errors } = await rig.open();
  t.after(() => context.close());

  await sidebar(page, 'cpu');
  await page.getByText('Per-Core Load (8 Threads)').waitFor();
  assert.equal(await page.locator('.mv-core').count(), 8);
  await page.getByText('11.4 GB of 24 GB Used (48%)').waitFor();
  // The samples answer [] for the disk totals.
  assert.deepEqual(await page.locator('.mv-disk-value').allTextContents(), ['—', '—']);
  assert.equal(await page.textContent('.mv-rates'), '↓ 4.2 MB/s • ↑ 800 KB/s');
  assert.deepEqual(await page.locator('.mv-net-table tbody td').allTextContents(), [
    'wlan0', '4.2 MB/s (42 GB)', '800 KB/s (12 GB)',
  ]);
  await page.screenshot({ path: shot('monitor.png'), fullPage: true });

  // The three Performance ids show the same page under their own headers.
  for (const [id, title] of [['memory', 'Memory (RAM) Monitor'], ['network', 'Network Activity']]) {
    await sidebar(page, id);
    assert.equal(await headerTitle(page), title);
    await page.getByText('Per-Core Load (8 Threads)').waitFor();
  }

  await sidebar(page, 'hardware');
  await page.getByText('4700 MHz').waitFor();
  await page.getByText('142', { exact: true }).waitFor();
  assert.equal(await page.locator('.hw-gpu').count(), 2);
  await page.screenshot({ path: shot('hardware.png'), fullPage: true });

  await sidebar(page, 'health');
  await page.getByText('/dev/nvme0n1').waitFor();
  await page.getByText('38.0°C').waitFor();
  await page.screenshot({ path: shot('health.png'), fullPage: true });

  await sidebar(page, 'system-info');
  await page.getByText('Linux (Local-First Architecture)').waitFor();
  const values = await page.locator('.sys-info-table tbody tr td:nth-child(2)').allTextContents();
  assert.equal(values.length, 9);
  assert.equal(values.at(-1), 'Linux (Local-First Architecture)');
  await page.screenshot({ path: shot('system-info.png'), fullPage: true });

  // Startup entries are not among the samples: the empty state.
  await sidebar(page, 'startup');
  await page.getByText('No Startup Applications Found').waitFor();
  assert.deepEqual(errors, []);
});

test('150 processes: count, 100 rows, filter, highlight and End Task', async (t) => {
  const { page, errors } = await openProcesses(t);
  // Only the rows in view are drawn; the list is 100 rows long: at its end the 100th busiest.
  const drawn = await rows(page).count();
  assert.ok(drawn > 5 && drawn < 100, String(drawn));
  await page.$eval('.content-scroll', (scroller) => { scroller.scrollTop = scroller.scrollHeight; });
  await page.locator('tr[data-pid="5097"]').waitFor();
  assert.equal((await rowPids(page)).at(-1), 5097);
  await page.$eval('.content-scroll', (scroller) => { scroller.scrollTop = 0; });
  await page.locator('tr[data-pid="312"]').waitFor();
  assert.deepEqual(
    await page.$$eval('.pv-cpu-high', (cells) => cells.map((c) => [c.closest('tr').dataset.pid, c.textContent])),
    [['312', '5.1%']],
  );
  const color = (pid) => page.$eval(`tr[data-pid="${pid}"] .pv-cpu`, (c) => getComputedStyle(c).color);
  assert.notEqual(await color(312), await color(4100));
  await page.screenshot({ path: shot('processes.png') });

  await page.fill('input[placeholder="Filter by name or PID..."]', '12');
  await page.getByText('active tasks').filter({ hasText: /^\d+ active tasks$/ }).waitFor();
  const kept = await rowPids(page);
  assert.ok(kept.includes(312), String(kept));
  assert.ok(kept.every((pid) => String(pid).includes('12') || /12/.test(PROCESSES.find((p) => p.pid === pid).name)));
  assert.equal(await page.textContent('.pv-count'), `${kept.length} active tasks`);

  await page.locator('tr[data-pid="312"]').getByRole('button', { name: 'End Task' }).click();
  const dialog = page.getByRole('dialog');
  await dialog.getByText("Are you sure you want to terminate 'postgres' (PID 312)? Unsaved data inside this process may be lost.").waitFor();
  await dialog.getByRole('button', { name: 'End Task' }).click();
  await page.getByText("Terminated process 'postgres' (PID 312)").waitFor();
  assert.deepEqual(await callsOf(page, 'kill_process'), [{ pid: 312, force: false }]);
  assert.equal(await page.locator('.pv-inspector').count(), 0);
  assert.deepEqual(errors, []);
});

test('sorting by a header, then back to CPU highest first', async (t) => {
  const { page } = await openProcesses(t);
  await page.getByRole('columnheader', { name: /^PID/ }).click();
  assert.equal(await page.textContent('.pv-table thead'), 'ProcessPID ↑CPU %MemoryStatusRun TimeActions');
  assert.deepEqual((await rowPids(page)).slice(0, 3), [312, 4100, 5000]);
  await page.getByRole('columnheader', { name: /^Process/ }).click();
  await page.getByRole('columnheader', { name: /^CPU %/ }).click();
  assert.deepEqual((await rowPids(page)).slice(0, 3), [312, 4100, 5000]);
  assert.ok((await page.textContent('.pv-table thead')).includes('CPU % ↓'));
});

test('a force kill is refused once the pid shows under another name; polling stops when left', async (t) => {
  const { page, errors } = await openProcesses(t);
  await page.locator('tr[data-pid="4100"] td').first().click();
  await page.getByText('Process Inspector: indexer').waitFor();

  // The next poll shows pid 4100 as another program.
  await page.evaluate((list) => { window.__processList = list; }, [
    proc(4100, 'sshd', 5.0),
    ...PROCESSES.filter((p) => p.pid !== 4100),
  ]);
  const before = (await callsOf(page, 'get_processes')).length;
  await page.clock.runFor(2000);
  await page.waitForFunction((n) => window.__fakeHost.calls.filter((c) => c.cmd === 'get_processes').length > n, before);
  await page.locator('tr[data-pid="4100"] td', { hasText: 'sshd' }).waitFor();

  await page.getByRole('button', { name: 'Force Kill (SIGKILL)' }).click();
  await page.getByText("Refused to terminate 'indexer': PID 4100 now belongs to 'sshd'").waitFor();
  assert.equal(await page.getByRole('dialog').count(), 0);
  assert.deepEqual(await callsOf(page, 'kill_process'), []);
  await page.screenshot({ path: shot('processes-refused.png') });

  // Under its own name the force kill goes through.
  await page.locator('tr[data-pid="312"] td').first().click();
  await page.getByRole('button', { name: 'Force Kill (SIGKILL)' }).click();
  await page.getByRole('dialog').getByRole('button', { name: 'Force Kill' }).click();
  await page.getByText("Terminated process 'postgres' (PID 312)").waitFor();
  assert.deepEqual(await callsOf(page, 'kill_process'), [{ pid: 312, force: true }]);

  // Leaving the view stops the polling.
  await page.clock.runFor(2000);
  await sidebar(page, 'startup');
  const left = (await callsOf(page, 'get_processes')).length;
  await page.clock.runFor(10000);
  assert.equal((await callsOf(page, 'get_processes')).length, left);
  assert.deepEqual(errors, []);
});

test('startup entries: toggle without asking, system items read-only', async (t) => {
  const entry = (name, extra) => ({
    id: `/home/u/.config/autostart/${name}.desktop`, name, exec: `/usr/bin/${name.toLowerCase()} --autostart`,
    comment: null, file_path: `/home/u/.config/autostart/${name}.desktop`, is_enabled: true,
    source_type: 'User Autostart', is_editable: true, ...extra,
  });
  const opened = await rig.open({
    fixtures: {
      answers: {
        ...FIXTURES.answers,
        get_startup_applications: [
          entry('Syncthing', { comment: 'Continuous file synchronisation' }),
          entry('Redshift', { is_enabled: false }),
          entry('Polkit Agent', { source_type: 'System Autostart', is_editable: false, file_path: '/etc/xdg/autostart/polkit.desktop' }),
        ],
        toggle_startup_application: null,
      },
    },
  });
  t.after(() => opened.context.close());
  const { page, errors } = opened;
  await sidebar(page, 'startup');
  const row = (name) => page.locator('tbody tr', { hasText: name });
  await row('Syncthing').waitFor();
  const system = row('Polkit Agent').getByRole('button', { name: 'Disable' });
  assert.equal(await system.isDisabled(), true);
  assert.equal(await system.getAttribute('title'), 'System-level item is read-only');
  await page.screenshot({ path: shot('startup.png') });

  await row('Redshift').getByRole('button', { name: 'Enable' }).click();
  await page.getByText('Redshift autostart enabled').waitFor();
  assert.equal(await page.getByRole('dialog').count(), 0);
  assert.deepEqual(await callsOf(page, 'toggle_startup_application'), [
    { filePath: '/home/u/.config/autostart/Redshift.desktop', enable: true },
  ]);
  assert.equal((await callsOf(page, 'get_startup_applications')).length, 2);
  assert.deepEqual(errors, []);
});

import { describe, it, expect, vi, beforeEach, afterEach } from 'vitest';
import { act, fireEvent, render, screen, within } from '@testing-library/react';
import { confirmation } from '../test/shown.js';

vi.mock('../lib/bridge.js', () => ({
  isInsideHost: true,
  invokeCommand: vi.fn(),
  listenToEvent: vi.fn(async () => () => {}),
}));

const { invokeCommand } = await import('../lib/bridge.js');
const { getAppState, resetAppState } = await import('../lib/store.js');
const { default: ProcessesView, POLL_MS, nextSort, sortProcesses, filterProcesses } = await import('./ProcessesView.jsx');

const proc = (pid, name, cpu = 0, mem = 1024 * 1024, extra = {}) => ({
  pid,
  name,
  exe_path: `/usr/bin/${name}`,
  cmdline: [`/usr/bin/${name}`, '--flag'],
  cpu_usage: cpu,
  memory_bytes: mem,
  memory_readable: `${Math.round(mem / 1024 / 1024)} MB`,
  memory_percent: 1.25,
  status: 'Sleeping',
  user: '1000',
  run_time_secs: 3700,
  parent_pid: 1,
  ...extra,
});

const BASE = [
  proc(40, 'firefox', 12.5, 900 * 1024 * 1024, { status: 'Running' }),
  proc(312, 'bash', 5.1, 4 * 1024 * 1024),
  proc(7, 'Xorg', 5.0, 200 * 1024 * 1024),
  proc(1200, 'app-v12', 0.2, 30 * 1024 * 1024),
  proc(99, 'cron', 0, 2 * 1024 * 1024, { exe_path: null, cmdline: [] }),
];

let list;
let killAnswer;

beforeEach(() => {
  vi.useFakeTimers();
  localStorage.clear();
  resetAppState();
  list = BASE;
  killAnswer = () => Promise.resolve(null);
  invokeCommand.mockReset();
  invokeCommand.mockImplementation((name, args) => {
    if (name === 'get_processes') return typeof list === 'function' ? list() : Promise.resolve(list);
    if (name === 'kill_process') return killAnswer(args);
    return Promise.reject(`Command ${name} not found`);
  });
  vi.spyOn(console, 'warn').mockImplementation(() => {});
});

afterEach(() => {
  vi.useRealTimers();
});

const tick = (ms) => act(async () => {
  await vi.advanceTimersByTimeAsync(ms);
});
async function mount() {
  let utils;
  await act(async () => {
    utils = render(<ProcessesView />);
  });
  return utils;
}
const calls = (name) => invokeCommand.mock.calls.filter((c) => c[0] === name);
const pids = () => [...document.querySelectorAll('tbody tr[data-pid]')].map((r) => Number(r.dataset.pid));
const row = (pid) => document.querySelector(`tbody tr[data-pid="${pid}"]`);
const toasts = () => getAppState().notifications.map((t) => [t.type, t.message]);
const click = (el) => act(async () => {
  fireEvent.click(el);
});

describe('ProcessesView polling', () => {
  it('loads at once, then every 2000 ms, and stops when left', async () => {
    const { unmount } = await mount();
    expect(calls('get_processes')).toEqual([['get_processes', {}]]);
    await tick(POLL_MS - 1);
    expect(calls('get_processes')).toHaveLength(1);
    await tick(1);
    expect(calls('get_processes')).toHaveLength(2);
    await tick(POLL_MS * 2);
    expect(calls('get_processes')).toHaveLength(4);
    unmount();
    await tick(POLL_MS * 3);
    expect(calls('get_processes')).toHaveLength(4);
  });

  it('skips a period while a listing is still out, keeps the list on failure', async () => {
    let release;
    await mount();
    list = () => new Promise((resolve) => {
      release = resolve;
    });
    await tick(POLL_MS);
    await tick(POLL_MS * 3);
    expect(calls('get_processes')).toHaveLength(2);
    await act(async () => release([proc(5, 'solo')]));
    expect(pids()).toEqual([5]);
    await tick(POLL_MS);
    expect(calls('get_processes')).toHaveLength(3);

    list = () => Promise.reject('bridge gone');
    await act(async () => release([proc(5, 'solo')]));
    await tick(POLL_MS);
    expect(console.warn).toHaveBeenCalledWith('Failed to load processes:', 'bridge gone');
    expect(pids()).toEqual([5]);
  });

  it('drops a listing that answers after a newer one', async () => {
    const pending = [];
    list = () => new Promise((resolve) => pending.push(resolve));
    await mount();
    await click(screen.getByRole('button', { name: 'Refresh' }));
    await act(async () => pending[1]([proc(2, 'newer')]));
    await act(async () => pending[0]([proc(1, 'older')]));
    expect(pids()).toEqual([2]);
  });

  it('treats an answer that is not a list as an empty one', async () => {
    list = { not: 'a list' };
    await mount();
    expect(screen.getByText('active tasks', { exact: false }).textContent).toBe('0 active tasks');
  });
});

describe('ProcessesView table', () => {
  it('counts every match but lists at most 100 rows, drawing those in view', async () => {
    list = Array.from({ length: 150 }, (_, i) => proc(1000 + i, `worker-${i}`, (150 - i) / 10));
    await act(async () => {
      render(
        <div className="content-scroll">
          <ProcessesView />
        </div>,
      );
    });
    const scroller = document.querySelector('.content-scroll');
    expect(screen.getByText('active tasks', { exact: false }).textContent).toBe('150 active tasks');
    const first = pids();
    expect(first[0]).toBe(1000);
    expect(first.length).toBeLessThan(50);
    // The rows not drawn keep their height: the list is 100 rows tall.
    const spacers = () => [...scroller.querySelectorAll('.virtual-spacer td')].map((td) => parseFloat(td.style.height));
    expect(spacers()).toEqual([(100 - first.length) * 45]);

    // Scrolled to the end: the 100th row is the last one, none after it.
    Object.defineProperty(scroller, 'clientHeight', { value: 1000, configurable: true });
    Object.defineProperty(scroller, 'scrollHeight', { value: 100 * 45, configurable: true });
    Object.defineProperty(scroller, 'scrollTop', { value: 100 * 45 - 1000, configurable: true });
    await act(async () => {
      fireEvent.scroll(scroller);
      await vi.advanceTimersByTimeAsync(100);
    });
    expect(pids().at(-1)).toBe(1099);
    expect(pids()).not.toContain(1000);
  });

  it('filters by name ignoring case, or by pid digits', async () => {
    await mount();
    const box = screen.getByPlaceholderText('Filter by name or PID...');
    const cases = [
      ['12', [312, 1200]],
      ['XORG', [7]],
      ['fox', [40]],
      ['4', [40]],
      ['nothing', []],
      ['', [40, 312, 7, 1200, 99]],
    ];
    for (const [text, expected] of cases) {
      await act(async () => fireEvent.change(box, { target: { value: text } }));
      expect([text, pids()]).toEqual([text, expected]);
      expect(screen.getByText('active tasks', { exact: false }).textContent).toBe(`${expected.length} active tasks`);
    }
  });

  it('sorts by CPU first, then toggles each column from its natural direction', async () => {
    await mount();
    // The sorted heading as shown and as told to assistive technology; every other one is unsorted.
    const sorted = () =>
      [...document.querySelectorAll('th.pv-sortable')]
        .filter((th) => th.getAttribute('aria-sort') !== 'none')
        .map((th) => [th.textContent, th.getAttribute('aria-sort')]);
    expect(pids()).toEqual([40, 312, 7, 1200, 99]);
    expect(sorted()).toEqual([['CPU % ↓', 'descending']]);
    const steps = [
      ['Process', 'Process ↑', [1200, 312, 99, 40, 7]],
      ['Process', 'Process ↓', [7, 40, 99, 312, 1200]],
      ['CPU %', 'CPU % ↓', [40, 312, 7, 1200, 99]],
      ['CPU %', 'CPU % ↑', [99, 1200, 7, 312, 40]],
      ['PID', 'PID ↑', [7, 40, 99, 312, 1200]],
      ['PID', 'PID ↓', [1200, 312, 99, 40, 7]],
      ['Memory', 'Memory ↓', [40, 7, 1200, 312, 99]],
      ['Memory', 'Memory ↑', [99, 312, 1200, 7, 40]],
    ];
    for (const [label, header, order] of steps) {
      await click(screen.getByRole('columnheader', { name: new RegExp(`^${label.replace(/[%]/g, '\\$&')}`) }));
      expect([header, pids()]).toEqual([header, order]);
      expect(sorted()).toEqual([[header, header.endsWith('↑') ? 'ascending' : 'descending']]);
    }
  });

  it('keeps equal keys in the order listed, either direction', () => {
    const ties = [proc(3, 'a', 1), proc(1, 'b', 1), proc(2, 'c', 1)];
    expect(sortProcesses(ties, 'cpu', false).map((p) => p.pid)).toEqual([3, 1, 2]);
    expect(sortProcesses(ties, 'cpu', true).map((p) => p.pid)).toEqual([3, 1, 2]);
    expect(nextSort({ key: 'name', ascending: true }, 'cpu')).toEqual({ key: 'cpu', ascending: false });
    expect(filterProcesses(ties, '')).toBe(ties);
  });

  it('shows one decimal of CPU and highlights only above 5 %', async () => {
    await mount();
    const cpuCell = (pid) => row(pid).children[2];
    expect(cpuCell(312).textContent).toBe('5.1%');
    expect(cpuCell(7).textContent).toBe('5.0%');
    const highlighted = [...document.querySelectorAll('.pv-cpu-high')].map((c) => Number(c.closest('tr').dataset.pid));
    expect(highlighted).toEqual([40, 312]);
    const cells = [...row(40).children].map((c) => c.textContent);
    expect(cells).toEqual(['firefox', '40', '12.5%', '900 MB (1.3%)', 'Running', '1h 1m', 'End Task']);
    expect(row(40).children[0].title).toBe('/usr/bin/firefox');
    expect(row(99).children[0].title).toBe('cron');
    expect(row(40).querySelector('.pv-status-running').textContent).toBe('Running');
    expect(row(312).querySelector('.pv-status-running')).toBeNull();
  });
});

describe('ProcessesView inspector and termination', () => {
  const dialog = () => screen.queryByRole('dialog');

  it('End Task asks, sends {pid, force: false}, toasts and reloads without selecting the row', async () => {
    await mount();
    await click(within(row(312)).getByRole('button', { name: 'End Task' }));
    expect(document.querySelector('.pv-inspector')).toBeNull();
    expect(confirmation(dialog())).toEqual({
      title: 'End Process Task',
      message: "Are you sure you want to terminate 'bash' (PID 312)? Unsaved data inside this process may be lost.",
      items: [],
    });
    const before = calls('get_processes').length;
    await click(within(dialog()).getByRole('button', { name: 'End Task' }));
    expect(calls('kill_process')).toEqual([['kill_process', { pid: 312, force: false }]]);
    expect(dialog()).toBeNull();
    expect(toasts()).toEqual([['success', "Terminated process 'bash' (PID 312)"]]);
    expect(calls('get_processes')).toHaveLength(before + 1);
  });

  it('cancel sends nothing', async () => {
    await mount();
    await click(within(row(40)).getByRole('button', { name: 'End Task' }));
    await click(within(dialog()).getByRole('button', { name: 'Cancel' }));
    expect(dialog()).toBeNull();
    expect(calls('kill_process')).toEqual([]);
  });

  it('inspects the clicked row as it was, and Force Kill sends {pid, force: true}', async () => {
    await mount();
    await click(row(40).children[0]);
    const inspector = document.querySelector('.pv-inspector');
    const shown = () => ['.pv-inspector-title', '.pv-inspector-sub', '.pv-cmdline-text'].map(
      (part) => inspector.querySelector(part).textContent,
    );
    expect(shown()).toEqual(['Process Inspector: firefox', 'PID: 40 • Status: Running', '/usr/bin/firefox --flag']);
    expect(row(40).className).toContain('pv-row-active');

    // Polls do not refresh the inspector.
    list = [proc(40, 'firefox', 80, 1024, { status: 'Sleeping' })];
    await tick(POLL_MS);
    expect(shown()).toEqual(['Process Inspector: firefox', 'PID: 40 • Status: Running', '/usr/bin/firefox --flag']);

    await click(within(inspector).getByRole('button', { name: 'Force Kill (SIGKILL)' }));
    expect(confirmation(dialog()).title).toBe('Force Kill Process (SIGKILL)');
    expect(confirmation(dialog()).message).toContain("'firefox' (PID 40)");
    await click(within(dialog()).getByRole('button', { name: 'Force Kill' }));
    expect(calls('kill_process')).toEqual([['kill_process', { pid: 40, force: true }]]);
    expect(document.querySelector('.pv-inspector-title').textContent).toBe('Process Inspector: firefox');
  });

  it('an inspector without path or arguments shows a dash and no command line', async () => {
    await mount();
    await click(row(99));
    const inspector = document.querySelector('.pv-inspector');
    expect(inspector.textContent).toContain('Executable: —');
    expect(inspector.textContent).not.toContain('Command Line:');
  });

  it('refuses a force kill when the latest poll shows the pid under another name', async () => {
    await mount();
    await click(row(40));
    list = [proc(40, 'evil-twin', 1)];
    await tick(POLL_MS);
    await click(screen.getByRole('button', { name: 'Force Kill (SIGKILL)' }));
    expect(dialog()).toBeNull();
    expect(calls('kill_process')).toEqual([]);
    expect(toasts()).toEqual([
      ['warning', "Refused to terminate 'firefox': PID 40 now belongs to 'evil-twin'"],
    ]);
  });

  it('checks again on confirming, since polls go on behind the dialog', async () => {
    await mount();
    await click(row(312));
    await click(screen.getByRole('button', { name: 'Force Kill (SIGKILL)' }));
    list = [proc(312, 'other', 1)];
    await tick(POLL_MS);
    await click(within(dialog()).getByRole('button', { name: 'Force Kill' }));
    expect(calls('kill_process')).toEqual([]);
    expect(toasts()[0][0]).toBe('warning');
  });

  it('a process that has ended is left to the back end, whose refusal is shown', async () => {
    killAnswer = ({ pid }) => Promise.reject(`Process with PID ${pid} not found`);
    await mount();
    await click(row(7));
    list = BASE.filter((p) => p.pid !== 7);
    await tick(POLL_MS);
    await click(screen.getByRole('button', { name: 'Force Kill (SIGKILL)' }));
    await click(within(dialog()).getByRole('button', { name: 'Force Kill' }));
    expect(calls('kill_process')).toEqual([['kill_process', { pid: 7, force: true }]]);
    expect(toasts()).toEqual([['danger', 'Could not terminate process: Process with PID 7 not found']]);
    expect(dialog()).toBeNull();
    expect(document.querySelector('.pv-inspector-title').textContent).toBe('Process Inspector: Xorg');
  });
});

import { describe, it, expect, vi, beforeEach, afterEach } from 'vitest';
import { act, render, screen } from '@testing-library/react';

vi.mock('../lib/bridge.js', () => ({
  isInsideHost: true,
  invokeCommand: vi.fn(),
  listenToEvent: vi.fn(async () => () => {}),
}));

const { invokeCommand } = await import('../lib/bridge.js');
const { default: MonitorView, POLL_MS, MONITOR_COMMANDS } = await import('./MonitorView.jsx');

const GiB = 1024 ** 3;
const MiB = 1024 ** 2;

const cpu = (overall, cores = 4) => ({
  overall_usage: overall,
  core_count: cores,
  physical_core_count: cores,
  cores: Array.from({ length: cores }, (_, i) => ({ core_index: i, usage: 10 * i + 0.4, frequency_mhz: 3000 })),
  brand: 'Test Processor 9000',
  frequency_mhz: 3000,
  load_average: [0.5, 0.4, 0.3],
});
const memory = (percent) => ({
  total_bytes: 24 * GiB,
  used_bytes: Math.round(11.4 * GiB),
  free_bytes: Math.round(3.9 * GiB),
  available_bytes: Math.round(8.7 * GiB),
  cached_bytes: Math.round(3.2 * GiB),
  swap_total_bytes: 8 * GiB,
  swap_used_bytes: Math.round(0.4 * GiB),
  swap_free_bytes: Math.round(7.6 * GiB),
  usage_percentage: percent,
  swap_percentage: 5,
});
const network = (rxMiB) => ({
  total_rx_bytes: 42 * GiB,
  total_tx_bytes: 12 * GiB,
  current_rx_speed_bps: rxMiB * MiB,
  current_tx_speed_bps: 0,
  rx_speed_readable: `${rxMiB} MB/s`,
  tx_speed_readable: '800 KB/s',
  interfaces: [
    { name: 'eth0', rx_bytes: 42 * GiB, tx_bytes: 12 * GiB, rx_speed_readable: `${rxMiB} MB/s`, tx_speed_readable: '800 KB/s' },
    { name: 'wlan0', rx_bytes: 0, tx_bytes: 0, rx_speed_readable: '0 B/s', tx_speed_readable: '0 B/s' },
  ],
});
const DISK = { read_bytes: 5 * GiB, written_bytes: 2 * GiB, read_speed_bps: 0, write_speed_bps: 0, read_speed_readable: '5 GB', write_speed_readable: '2 GB' };

// Each poll reads the next sample of each command; `fail` makes a command reject.
let sample;
let answers;

beforeEach(() => {
  vi.useFakeTimers();
  sample = 0;
  answers = {
    get_cpu_usage: () => cpu(20 + sample),
    get_memory_usage: () => memory(40 + sample),
    get_network_stats: () => network(1 + sample),
    get_disk_io_stats_cmd: () => DISK,
  };
  invokeCommand.mockReset();
  invokeCommand.mockImplementation((name) => {
    const answer = answers[name];
    if (answer === 'fail') return Promise.reject('boom');
    if (answer === 'hang') return new Promise(() => {});
    return Promise.resolve(answer());
  });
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
    utils = render(<MonitorView />);
  });
  return utils;
}
const texts = (selector) => [...document.querySelectorAll(selector)].map((el) => el.textContent);
// What the cards read: the CPU load, the CPU and memory headlines, the network rates.
const headline = () => [...texts('.mv-big'), ...texts('.mv-brand'), ...texts('.mv-rates')];
const memoryTiles = () =>
  [...document.querySelectorAll('.mv-tile')].map((t) => [
    t.querySelector('.mv-tile-label').textContent, t.querySelector('.mv-tile-value').textContent,
  ]);
const pollCount = () => invokeCommand.mock.calls.filter((c) => c[0] === 'get_cpu_usage').length;
const chart = (label) => screen.getByRole('img', { name: label });
const points = (label) => (chart(label).querySelector('[data-part="line"]').getAttribute('d').match(/[ML]/g) ?? []).length;
const yValues = (label) =>
  [...chart(label).querySelector('[data-part="line"]').getAttribute('d').matchAll(/[ML][\d.]+ ([\d.]+)/g)].map((m) => Number(m[1]));

describe('MonitorView polling', () => {
  it('polls all four commands at once, then every 1500 ms, and stops when left', async () => {
    const { unmount } = await mount();
    expect(invokeCommand.mock.calls.map((c) => c[0])).toEqual(MONITOR_COMMANDS);
    expect(invokeCommand.mock.calls.every((c) => JSON.stringify(c[1]) === '{}')).toBe(true);
    await tick(POLL_MS - 1);
    expect(pollCount()).toBe(1);
    await tick(1);
    expect(pollCount()).toBe(2);
    await tick(POLL_MS * 3);
    expect(pollCount()).toBe(5);
    unmount();
    await tick(POLL_MS * 4);
    expect(pollCount()).toBe(5);
  });

  it.each([
    ['rejects', 'fail'],
    ['has not answered', 'hang'],
  ])('leaves every figure and chart alone while one command %s', async (_, how) => {
    await mount();
    const first = ['20%', 'Test Processor 9000', '11.4 GB of 24 GB Used (40%)', '↓ 1 MB/s • ↑ 800 KB/s'];
    expect(headline()).toEqual(first);
    expect(points('Overall CPU Usage History')).toBe(1);
    const healthy = { ...answers };
    for (const name of MONITOR_COMMANDS) {
      sample += 1;
      answers = { ...healthy, [name]: how };
      await tick(POLL_MS);
      expect(headline()).toEqual(first);
      expect(points('Overall CPU Usage History')).toBe(1);
      expect(points('RAM Utilization History')).toBe(1);
      expect(points('Download Speed Trend (MB/s)')).toBe(1);
    }
    // Once all four answer again, the figures move.
    answers = healthy;
    sample = 7;
    await tick(POLL_MS);
    expect(texts('.mv-big')).toEqual(['27%']);
    expect(points('Overall CPU Usage History')).toBe(2);
  });

  it('drops a poll that completes after a newer one', async () => {
    const held = [];
    answers.get_cpu_usage = () => cpu(20 + sample);
    invokeCommand.mockImplementation((name) => {
      if (name === 'get_cpu_usage' && sample === 1) return new Promise((resolve) => held.push(resolve));
      return Promise.resolve(answers[name]());
    });
    await mount(); // sample 0 shown
    sample = 1;
    await tick(POLL_MS); // held
    sample = 2;
    await tick(POLL_MS); // applied: 22 %
    expect(texts('.mv-big')).toEqual(['22%']);
    await act(async () => held[0](cpu(21)));
    expect(texts('.mv-big')).toEqual(['22%']);
    expect(points('Overall CPU Usage History')).toBe(2);
  });

  it('charts only measured samples and keeps the newest ten', async () => {
    await mount();
    for (let i = 1; i < 14; i += 1) {
      sample = i;
      await tick(POLL_MS);
      expect(points('Overall CPU Usage History')).toBe(Math.min(i + 1, 10));
    }
    expect(points('RAM Utilization History')).toBe(10);
    expect(points('Download Speed Trend (MB/s)')).toBe(10);
  });

  it('scales the download chart to its largest value; the CPU chart to 100', async () => {
    await mount(); // 1 MB/s, 20 %
    sample = 3; // 4 MB/s, 23 %
    await tick(POLL_MS);
    const [first, second] = yValues('Download Speed Trend (MB/s)');
    expect(second).toBe(3); // the top edge
    expect(first).toBeCloseTo(50 - ((1 / 4) * 44 + 3));
    const cpuY = yValues('Overall CPU Usage History');
    expect(cpuY[1]).toBeCloseTo(60 - (0.23 * 54 + 3));
  });
});

describe('MonitorView figures', () => {
  const MEMORY_TILES = [
    ['Available Memory', '8.7 GB'], ['Cached / Buffers', '3.2 GB'], ['Free (Unallocated)', '3.9 GB'], ['Swap Space', '409.6 MB / 8 GB'],
  ];

  it('shows the processor, one tile per core, memory, swap, interfaces and disk totals', async () => {
    answers.get_cpu_usage = () => cpu(24.5, 16);
    await mount();
    expect(texts('.mv-brand')[0]).toBe('Test Processor 9000');
    expect(texts('.mv-subtitle')).toEqual(['Per-Core Load (16 Threads)']);
    const tiles = document.querySelectorAll('.mv-core');
    expect(tiles).toHaveLength(16);
    expect(tiles[0].textContent).toBe('Core 10%');
    expect(tiles[15].textContent).toBe('Core 16150%');
    expect(texts('.mv-brand')[1]).toBe('11.4 GB of 24 GB Used (40%)');
    expect(screen.getByText('8.7 GB').className).toContain('mv-tile-success');
    expect(memoryTiles()).toEqual(MEMORY_TILES);
    const rows = [...document.querySelectorAll('.mv-net-table tbody tr')].map((r) =>
      [...r.children].map((c) => c.textContent));
    expect(rows).toEqual([
      ['eth0', '1 MB/s (42 GB)', '800 KB/s (12 GB)'],
      ['wlan0', '0 B/s (0 B)', '0 B/s (0 B)'],
    ]);
    expect([...document.querySelectorAll('.mv-disk-value')].map((e) => e.textContent)).toEqual(['5 GB', '2 GB']);
  });

  it('falls back for answers without their fields (the samples answer [] for the disk totals)', async () => {
    answers = {
      get_cpu_usage: () => ({}),
      get_memory_usage: () => ({}),
      get_network_stats: () => [],
      get_disk_io_stats_cmd: () => [],
    };
    await mount();
    expect(headline()).toEqual(['0%', 'CPU', '0 B of 0 B Used (0%)', '↓ 0 B/s • ↑ 0 B/s']);
    expect(texts('.mv-subtitle')).toEqual(['Per-Core Load (0 Threads)']);
    expect(document.querySelectorAll('.mv-core')).toHaveLength(0);
    expect(memoryTiles().at(-1)).toEqual(['Swap Space', '0 B / 0 B']);
    expect([...document.querySelectorAll('.mv-disk-value')].map((e) => e.textContent)).toEqual(['—', '—']);
  });
});

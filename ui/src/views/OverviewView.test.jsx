import { describe, it, expect, vi, beforeEach, afterEach } from 'vitest';
import { act, fireEvent, render, screen, within } from '@testing-library/react';

vi.mock('../lib/bridge.js', () => ({
  isInsideHost: true,
  invokeCommand: vi.fn(),
  listenToEvent: vi.fn(async () => () => {}),
}));

const { invokeCommand } = await import('../lib/bridge.js');
const { getAppState, resetAppState, setAppState } = await import('../lib/store.js');
const { default: OverviewView, loadAverageText, storageSegments } = await import('./OverviewView.jsx');
const { pushSample } = await import('../widgets/Sparkline.jsx');

const GiB = 1024 ** 3;
const CPU = { overall_usage: 24.5, core_count: 8, cores: [], brand: 'x', frequency_mhz: 1, load_average: [1.25, 1.4, 1.15] };
const MEMORY = { total_bytes: 24 * GiB, used_bytes: 12 * GiB, usage_percentage: 50 };
const NETWORK = { rx_speed_readable: '4.2 MB/s', tx_speed_readable: '800 KB/s' };
const SYSTEM = {
  os_name: 'Debian GNU/Linux',
  os_version: '13',
  kernel_version: '6.12.0',
  desktop_environment: 'GNOME',
  uptime_readable: '4d 13h',
};
const OVERVIEW = {
  total_space: 1000 * GiB,
  used_space: 726 * GiB,
  free_space: 274 * GiB,
  usage_percentage: 72.6,
  root_drive: null,
  drives: [
    { name: '/dev/nvme0n1p2', mount_point: '/', total_space: 1000 * GiB, available_space: 274 * GiB, used_space: 726 * GiB, file_system: 'ext4', is_removable: false, is_root: true, usage_percentage: 72.6 },
    { name: '/dev/sda1', mount_point: '/mnt/backup', total_space: 100 * GiB, available_space: 10 * GiB, used_space: 90 * GiB, file_system: 'xfs', is_removable: true, is_root: false, usage_percentage: 90 },
  ],
  categories: [],
};

let answers;

beforeEach(() => {
  vi.useFakeTimers({ now: new Date('2025-03-01T12:00:00Z') });
  localStorage.clear();
  resetAppState();
  answers = {
    get_system_info: () => Promise.resolve(SYSTEM),
    get_cpu_usage: () => Promise.resolve(CPU),
    get_memory_usage: () => Promise.resolve(MEMORY),
    get_network_stats: () => Promise.resolve(NETWORK),
  };
  invokeCommand.mockReset();
  invokeCommand.mockImplementation((name) => answers[name]());
  vi.spyOn(console, 'warn').mockImplementation(() => {});
});

afterEach(() => {
  vi.useRealTimers();
});

async function mount(props = {}) {
  let utils;
  await act(async () => {
    utils = render(<OverviewView storageOverview={OVERVIEW} onStartScan={() => {}} isScanning={false} {...props} />);
  });
  return utils;
}

const tick = (ms) => act(async () => {
  await vi.advanceTimersByTimeAsync(ms);
});
const commands = () => invokeCommand.mock.calls.map((c) => c[0]);
const perfCard = () => screen.getByText('System Performance').closest('.card');
// The performance card as read: CPU, memory, download, upload, load average.
const figures = (card) => [
  ...[...card.querySelectorAll('.sparkline-value')].map((v) => v.textContent),
  ...[...card.querySelectorAll('.ov-net-rates span')].map((v) => v.textContent),
  card.querySelector('.ov-load .font-mono').textContent,
];

describe('OverviewView polling', () => {
  it('shows zero figures for the first period, then the polled ones', async () => {
    await mount();
    expect(commands()).toEqual(['get_system_info']);
    const card = perfCard();
    expect(figures(card)).toEqual(['0%', '0 B / 0 B', '↓ 0 B/s', '↑ 0 B/s', '—']);
    // No invented history: nothing is drawn before the first sample.
    expect(within(card).getAllByText('No data')).toHaveLength(2);

    await tick(1999);
    expect(commands()).toEqual(['get_system_info']);
    expect(figures(card)).toEqual(['0%', '0 B / 0 B', '↓ 0 B/s', '↑ 0 B/s', '—']);

    await tick(1);
    expect(commands().slice(1).sort()).toEqual(['get_cpu_usage', 'get_memory_usage', 'get_network_stats']);
    expect(figures(card)).toEqual(['25%', '12 GB / 24 GB', '↓ 4.2 MB/s', '↑ 800 KB/s', '1.25, 1.40, 1.15']);
    expect(card.querySelectorAll('path[data-part="line"]')).toHaveLength(2);

    await tick(2000);
    expect(commands()).toHaveLength(7);
  });

  it('a failed poll changes nothing and the next one runs on schedule', async () => {
    await mount();
    await tick(2000);
    answers.get_memory_usage = () => Promise.reject('gone');
    answers.get_cpu_usage = () => Promise.resolve({ ...CPU, overall_usage: 90 });
    await tick(2000);
    expect(figures(perfCard()).slice(0, 2)).toEqual(['25%', '12 GB / 24 GB']);
    answers.get_memory_usage = () => Promise.resolve(MEMORY);
    await tick(2000);
    expect(figures(perfCard()).slice(0, 2)).toEqual(['90%', '12 GB / 24 GB']);
    expect(console.warn).not.toHaveBeenCalled();
  });

  it('stops polling on unmount and drops answers still on their way', async () => {
    let release;
    answers.get_cpu_usage = () => new Promise((ok) => { release = () => ok(CPU); });
    const { unmount } = await mount();
    await tick(2000);
    unmount();
    await act(async () => release());
    await tick(10000);
    expect(commands()).toHaveLength(4);
  });

  it('shows the system strip once it arrives, and warns when it fails', async () => {
    await mount();
    const strip = document.querySelector('.ov-strip');
    expect([...strip.children].map((part) => part.textContent)).toEqual([
      'OS: Debian GNU/Linux 13', 'Kernel: 6.12.0', 'Desktop: GNOME', 'Uptime: 4d 13h',
    ]);
  });

  it('a failed system report hides the strip', async () => {
    answers.get_system_info = () => Promise.reject('no report');
    await mount();
    expect(screen.queryByText(/^OS:/)).toBeNull();
    expect(console.warn).toHaveBeenCalledWith('System info error:', 'no report');
  });
});

describe('OverviewView storage and actions', () => {
  const legend = () =>
    [...document.querySelectorAll('.ov-legend-row')].map((row) => [
      row.querySelector('.ov-legend-name').textContent, row.querySelector('.ov-legend-size').textContent,
    ]);

  it('rounds the usage and lists the drives', async () => {
    await mount();
    expect(document.querySelector('.ov-used').textContent).toBe('726 GB');
    expect(document.querySelector('.ov-used-of').textContent).toBe('of 1000 GB used (73%)');
    expect(document.querySelector('.ov-free-value').textContent).toBe('274 GB');
    const rows = within(screen.getByText('Mounted Storage Drives & Partitions').closest('.card')).getAllByRole('row');
    expect(rows).toHaveLength(3);
    expect([...rows[2].cells].slice(0, 4).map((c) => c.textContent)).toEqual(['/dev/sda1', '/mnt/backup', 'xfs', '90 GB / 100 GB']);
    expect(within(rows[2]).getByTestId('progress-fill').style.background).toBe('var(--danger)');
  });

  it('without an overview shows zero figures and no drives', async () => {
    await mount({ storageOverview: null });
    expect(document.querySelector('.ov-used-of').textContent).toBe('of 0 B used (0%)');
    expect(screen.queryByText('Mounted Storage Drives & Partitions')).toBeNull();
    expect(legend()).toEqual([['Used', '0 B']]);
  });

  // A scan of a small folder on a large disk: its categories are slivers, the
  // rest of the used space is "Other", and the bar stays filled to the usage.
  it('after a scan the bar keeps the used share, split into the scan and Other', async () => {
    act(() =>
      setAppState({
        lastScanResult: {
          root_path: '/home',
          categories: [
            { name: 'Videos', bytes: 300 * 1024 ** 2, formatted: '300 MB', file_count: 3, percentage: 70, color: '#f59e0b' },
            { name: 'Code', bytes: 134 * 1024 ** 2, formatted: '134 MB', file_count: 90, percentage: 30, color: '#84cc16' },
          ],
        },
      }),
    );
    await mount();
    expect(legend()).toEqual([['Videos', '300 MB'], ['Code', '134 MB'], ['Other', '725.6 GB']]);
    expect(screen.queryByText('Used')).toBeNull();
    const widths = [...document.querySelectorAll('.ov-storage .progress-segment')].map((s) => parseFloat(s.style.width));
    expect(widths.reduce((a, b) => a + b, 0)).toBeCloseTo(72.6, 6);
    expect(widths[0]).toBeGreaterThan(0);
  });

  it('buttons switch views or start a scan', async () => {
    const onStartScan = vi.fn();
    const { rerender } = await mount({ onStartScan });
    fireEvent.click(screen.getByRole('button', { name: /Scan Storage/ }));
    expect(onStartScan).toHaveBeenCalledTimes(1);
    fireEvent.click(screen.getByRole('button', { name: 'Inspect' }));
    expect(getAppState().activeTab).toBe('cpu');
    fireEvent.click(screen.getByRole('button', { name: /Find Duplicates/ }));
    expect(getAppState().activeTab).toBe('duplicates');
    fireEvent.click(screen.getByRole('button', { name: /Task Manager/ }));
    expect(getAppState().activeTab).toBe('processes');
    rerender(<OverviewView storageOverview={OVERVIEW} onStartScan={onStartScan} isScanning />);
    expect(screen.getByRole('button', { name: /Scanning\.\.\./ }).disabled).toBe(true);
  });
});

describe('overview helpers', () => {
  const overview = { total_space: 1000, used_space: 600, usage_percentage: 60, categories: [] };
  const scan = (categories) => ({ categories });
  const row = (name, bytes, percentage) => ({ name, bytes, formatted: `${bytes} B`, file_count: 1, percentage, color: '#123456' });

  it.each([
    ['no scan: one Used segment', overview, null, [['Used', 60]]],
    ['a scan: shares of the disk, the rest of the used space as Other', overview, scan([row('A', 300, 75), row('B', 100, 25)]), [['A', 30], ['B', 10], ['Other', 20]]],
    ['a scan with its own Other takes in the rest', overview, scan([row('A', 300, 75), row('Other', 100, 25)]), [['A', 30], ['Other', 30]]],
    ['a scan covering all used space adds nothing', overview, scan([row('A', 600, 100)]), [['A', 60]]],
    ['a scan larger than the used space fills the used share only', overview, scan([row('A', 900, 75), row('B', 300, 25)]), [['A', 45], ['B', 15]]],
    ['a scan without categories', overview, scan([]), [['Used', 60]]],
    ['no overview keeps the scan shares', null, scan([row('A', 300, 75)]), [['A', 75]]],
    ['the overview\'s own categories', { ...overview, categories: [row('C', 5, 50)] }, null, [['C', 50]]],
    ['a result of the wrong shape', overview, [], [['Used', 60]]],
  ])('%s', (_, o, last, expected) => {
    expect(storageSegments(o, last).map((s) => [s.name, s.percentage])).toEqual(expected);
  });

  it.each([
    [[], 5, [5]],
    [[1, 2, 3, 4, 5, 6, 7, 8, 9, 10], 11, [2, 3, 4, 5, 6, 7, 8, 9, 10, 11]],
  ])('pushSample(%j, %d)', (history, value, expected) => {
    expect(pushSample(history, value)).toEqual(expected);
  });

  it.each([
    [null, '—'],
    [{ load_average: [] }, '—'],
    [{ load_average: [0.5, 2, 10.126] }, '0.50, 2.00, 10.13'],
  ])('load average of %j', (cpu, text) => {
    expect(loadAverageText(cpu)).toBe(text);
  });
});

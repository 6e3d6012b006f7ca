import { describe, it, expect, vi, beforeEach } from 'vitest';
import { act, fireEvent, render, screen, within } from '@testing-library/react';
import { emptyStates } from '../test/shown.js';

vi.mock('../lib/bridge.js', () => ({
  isInsideHost: true,
  invokeCommand: vi.fn(),
  listenToEvent: vi.fn(async () => () => {}),
}));

const { invokeCommand } = await import('../lib/bridge.js');
const { getAppState, resetAppState, setAppState } = await import('../lib/store.js');
const { default: StorageView } = await import('./StorageView.jsx');
const { errorText } = await import('../lib/errorText.js');

function deferred() {
  let resolve;
  let reject;
  const promise = new Promise((ok, fail) => {
    resolve = ok;
    reject = fail;
  });
  return { promise, resolve, reject };
}

const file = (i) => ({
  path: `/home/u/f${i}.iso`,
  name: `f${i}.iso`,
  size: 1000 - i,
  modified: null,
  category: 'Archives',
  readable_size: `${1000 - i} B`,
});

const RESULT = {
  root_path: '/home',
  total_bytes: 5 * 1024 ** 3,
  file_count: 1234,
  folder_count: 56,
  duration_ms: 2345,
  categories: [
    { name: 'Videos', bytes: 3 * 1024 ** 3, formatted: '3 GB', file_count: 4, percentage: 60.0, color: '#f59e0b' },
    { name: 'Other', bytes: 2 * 1024 ** 3, formatted: '2 GB', file_count: 1230, percentage: 40.0, color: '#888888' },
  ],
  extension_stats: {},
  largest_files: Array.from({ length: 100 }, (_, i) => file(i)),
  largest_folders: [
    { path: '/home/u/Videos', name: 'Videos', size: 3, file_count: 12345, folder_count: 0, readable_size: '3 GB' },
  ],
};

let pending;

beforeEach(() => {
  localStorage.clear();
  resetAppState();
  pending = [];
  invokeCommand.mockReset();
  invokeCommand.mockImplementation((name, args) => {
    const d = deferred();
    pending.push({ name, args, ...d });
    return d.promise;
  });
  vi.spyOn(console, 'warn').mockImplementation(() => {});
});

const call = (name) => pending.filter((p) => p.name === name).pop();
const settle = async (name, value, fail = false) => {
  await act(async () => {
    if (fail) call(name).reject(value);
    else call(name).resolve(value);
  });
};
const toasts = () => getAppState().notifications.map((n) => [n.message, n.type]);
const texts = (selector) => [...document.querySelectorAll(selector)].map((el) => el.textContent);
// The running scan's panel as read: heading, path and the three figures.
const progressPanel = () => [
  ...texts('.sv-progress-heading'), ...texts('.sv-progress-path'), ...texts('.sv-progress-stat-value'),
];
// The result's four figures, labelled.
const resultStats = () =>
  [...document.querySelectorAll('.sv-stat')].map((s) => [
    s.querySelector('.sv-stat-label').textContent, s.querySelector('.sv-stat-value').textContent,
  ]);
const DEFAULT_EXCLUSIONS = ['/tmp', '/proc', '/sys', '/dev', '.git'];
const STATS = [['Total Analyzed', '5 GB'], ['Files Count', '1,234'], ['Folders Count', '56'], ['Scan Duration', '2.3s']];

describe('StorageView scan', () => {
  it('starts with the form values and follows the store to the result', async () => {
    const onScanComplete = vi.fn();
    render(<StorageView onScanComplete={onScanComplete} />);
    expect(emptyStates().map(([title]) => title)).toEqual(['No Storage Scan Performed Yet']);
    fireEvent.click(screen.getByRole('button', { name: /Start Scan/ }));

    expect(call('start_storage_scan').args).toEqual({
      targetPath: '/home',
      maxDepth: 15,
      scanHidden: false,
      excludedPaths: DEFAULT_EXCLUSIONS,
    });
    expect(getAppState().isScanning).toBe(true);
    expect(progressPanel()).toEqual(['Starting analysis...', '/home', '0', '0 B', '0']);
    expect(screen.getByRole('button', { name: /Scanning\.\.\./ }).disabled).toBe(true);
    expect(screen.getByRole('textbox').disabled).toBe(true);

    // The shell writes each progress event into the store.
    act(() =>
      setAppState({
        scanProgress: {
          current_path: '/home/u/Videos/a.mkv',
          files_scanned: 4321,
          folders_scanned: 99,
          bytes_scanned: 1536,
          progress_percent: null,
          phase: 'Analyzing filesystem',
          is_complete: false,
        },
      }),
    );
    expect(progressPanel()).toEqual(['Analyzing filesystem', '/home/u/Videos/a.mkv', '4,321', '1.5 KB', '99']);

    await settle('start_storage_scan', RESULT);
    expect(getAppState().isScanning).toBe(false);
    expect(getAppState().lastScanResult).toEqual(RESULT);
    expect(onScanComplete).toHaveBeenCalledWith(RESULT);
    expect(toasts()).toEqual([['Storage scan completed successfully', 'success']]);
    expect(progressPanel()).toEqual([]);
    expect(resultStats()).toEqual(STATS);
    expect(texts('.sv-category')).toEqual(['Videos:3 GB', 'Other:2 GB']);
  });

  it.each([
    ['Unlimited (25+)', '25', true, '/srv', { targetPath: '/srv', maxDepth: 25, scanHidden: true, excludedPaths: DEFAULT_EXCLUSIONS }],
    ['5 Levels', '5', false, '/home/u', { targetPath: '/home/u', maxDepth: 5, scanHidden: false, excludedPaths: DEFAULT_EXCLUSIONS }],
  ])('sends the %s choice as a number', (_, depth, hidden, target, expected) => {
    render(<StorageView />);
    fireEvent.change(screen.getByRole('textbox'), { target: { value: target } });
    fireEvent.change(screen.getByRole('combobox'), { target: { value: depth } });
    if (hidden) fireEvent.click(screen.getByRole('checkbox'));
    fireEvent.click(screen.getByRole('button', { name: 'Run Initial Scan' }));
    expect(call('start_storage_scan').args).toEqual(expected);
  });

  // What the settings view saved is where a scan starts: its depth is the
  // choice's first value, its exclusions go with every scan.
  it.each([
    ['nothing saved: the settings\' defaults', {}, '15', DEFAULT_EXCLUSIONS],
    ['saved depth and paths, trimmed, empty items dropped', { velmora_max_depth: '5', velmora_excluded: ' /srv/cache , ,/home/u/.cache,, ' }, '5', ['/srv/cache', '/home/u/.cache']],
    ['the older keys when nothing newer is saved', { quorlin_max_depth: '25', quorlin_excluded: '/mnt' }, '25', ['/mnt']],
    ['only separators: no exclusions', { velmora_excluded: ' , ,' }, '15', []],
    ['a depth the choice does not offer', { velmora_max_depth: '7' }, '15', DEFAULT_EXCLUSIONS],
  ])('%s', (_, stored, depth, excludedPaths) => {
    for (const [k, v] of Object.entries(stored)) localStorage.setItem(k, v);
    render(<StorageView />);
    expect(screen.getByRole('combobox').value).toBe(depth);
    fireEvent.click(screen.getByRole('button', { name: 'Run Initial Scan' }));
    expect(call('start_storage_scan').args).toEqual({ targetPath: '/home', maxDepth: Number(depth), scanHidden: false, excludedPaths });
  });

  it.each([
    ['a text', 'Target path does not exist: /nope', 'Target path does not exist: /nope'],
    ['an error', new Error('bridge gone'), 'bridge gone'],
    ['anything else', { code: 3 }, 'Scan failed'],
  ])('a rejection with %s shows the banner and keeps the previous result', async (_, rejection, banner) => {
    act(() => setAppState({ lastScanResult: RESULT }));
    render(<StorageView />);
    fireEvent.click(screen.getByRole('button', { name: /Start Scan/ }));
    await settle('start_storage_scan', rejection, true);
    expect(screen.getByRole('alert').textContent).toBe(banner);
    expect(getAppState().isScanning).toBe(false);
    expect(resultStats()).toEqual(STATS);
    // The next start clears the banner.
    fireEvent.click(screen.getByRole('button', { name: /Start Scan/ }));
    expect(screen.queryByRole('alert')).toBeNull();
  });

  it('an answer that is not a result is not reported as a completed scan', async () => {
    const onScanComplete = vi.fn();
    render(<StorageView onScanComplete={onScanComplete} />);
    fireEvent.click(screen.getByRole('button', { name: /Start Scan/ }));
    await settle('start_storage_scan', []);
    expect(onScanComplete).not.toHaveBeenCalled();
    expect(toasts()).toEqual([]);
    expect(screen.getByRole('alert').textContent).toBe('Scan failed');
    expect(emptyStates().map(([title]) => title)).toEqual(['No Storage Scan Performed Yet']);
  });

  it('shows the count of all largest files but ten rows', () => {
    act(() => setAppState({ lastScanResult: RESULT }));
    render(<StorageView />);
    expect(texts('.sv-top-count')).toEqual(['100 items', '1 items']);
    const filesCard = screen.getByText('Top Largest Files').closest('.card');
    expect(within(filesCard).getAllByRole('row')).toHaveLength(11);
    const foldersCard = screen.getByText('Top Largest Folders').closest('.card');
    expect([...within(foldersCard).getAllByRole('row')[1].cells].map((c) => c.textContent)).toEqual(
      expect.arrayContaining(['Videos', '12,345', '3 GB']),
    );
  });

  it('reveal failures show the rejection text alone', async () => {
    act(() => setAppState({ lastScanResult: RESULT }));
    render(<StorageView />);
    fireEvent.click(screen.getAllByTitle('Reveal in File Manager')[0]);
    expect(call('reveal_path').args).toEqual({ path: '/home/u/f0.iso' });
    await settle('reveal_path', 'No opener could be started', true);
    expect(toasts()).toEqual([['No opener could be started', 'danger']]);
  });

  it('coming back during a scan shows the panel with fresh controls', () => {
    act(() =>
      setAppState({
        isScanning: true,
        scanProgress: { ...getAppState().scanProgress, current_path: '/srv/x', phase: 'Analyzing filesystem' },
      }),
    );
    render(<StorageView />);
    expect(progressPanel().slice(0, 2)).toEqual(['Analyzing filesystem', '/srv/x']);
    expect(screen.getByRole('textbox').value).toBe('/home');
    expect(screen.getByRole('combobox').value).toBe('15');
    expect(screen.getByRole('checkbox').checked).toBe(false);
  });
});

describe('StorageView scan controls', () => {
  const scanning = () => {
    act(() => setAppState({ isScanning: true, scanProgress: { ...getAppState().scanProgress, phase: '' } }));
    render(<StorageView />);
  };

  it('pause and resume change the view only after their commands answer', async () => {
    scanning();
    expect(texts('.sv-progress-heading')).toEqual(['Scanning Filesystem...']);
    fireEvent.click(screen.getByRole('button', { name: 'Pause' }));
    expect(call('pause_storage_scan').args).toEqual({});
    expect(getAppState().isScanPaused).toBe(false);
    expect(screen.queryByText('Scan Paused')).toBeNull();
    await settle('pause_storage_scan', null);
    expect(texts('.sv-progress-heading')).toEqual(['Scan Paused']);
    expect(screen.getByTestId('scan-spinner').className).toContain('sv-spinner-paused');

    fireEvent.click(screen.getByRole('button', { name: 'Resume' }));
    expect(getAppState().isScanPaused).toBe(true);
    await settle('resume_storage_scan', null);
    expect(getAppState().isScanPaused).toBe(false);
    expect(texts('.sv-progress-actions button')).toEqual(['Pause', 'Cancel Scan']);
    expect(texts('.sv-progress-heading')).toEqual(['Scanning Filesystem...']);
  });

  it.each(['pause_storage_scan', 'cancel_storage_scan'])('a failed %s only warns', async (command) => {
    scanning();
    fireEvent.click(screen.getByRole('button', { name: command === 'pause_storage_scan' ? 'Pause' : 'Cancel Scan' }));
    const before = getAppState();
    await settle(command, 'bridge down', true);
    expect(getAppState().isScanning).toBe(before.isScanning);
    expect(getAppState().isScanPaused).toBe(before.isScanPaused);
    expect(toasts()).toEqual([]);
    expect(console.warn).toHaveBeenCalled();
  });

  it('cancel toasts, then the rejected start fills the banner', async () => {
    const previous = { ...RESULT, file_count: 7 };
    act(() => setAppState({ lastScanResult: previous }));
    render(<StorageView />);
    fireEvent.click(screen.getByRole('button', { name: /Start Scan/ }));
    act(() => setAppState({ isScanPaused: true }));
    fireEvent.click(screen.getByRole('button', { name: 'Cancel Scan' }));
    expect(getAppState().isScanning).toBe(true);
    await settle('cancel_storage_scan', null);
    expect(getAppState()).toMatchObject({ isScanning: false, isScanPaused: false });
    expect(toasts()).toEqual([['Scan cancelled', 'info']]);
    await settle('start_storage_scan', 'Scan was cancelled by the user.', true);
    expect(screen.getByRole('alert').textContent).toBe('Scan was cancelled by the user.');
    expect(resultStats()[1]).toEqual(['Files Count', '7']);
  });
});

describe('errorText', () => {
  it.each([
    ['text', 'x', 'x'],
    ['error', new Error('y'), 'y'],
    ['empty message', new Error(''), 'fallback'],
    ['null', null, 'fallback'],
  ])('%s', (_, value, expected) => {
    expect(errorText(value, 'fallback')).toBe(expected);
  });
});

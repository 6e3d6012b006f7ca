import { describe, it, expect, vi, beforeEach } from 'vitest';
import { act, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import DuplicatesView from './DuplicatesView.jsx';
import { PRESETS, groupsLosingEveryCopy, preselect, selectedBytes } from './DuplicatesView.select.js';
import { invokeCommand } from '../lib/bridge.js';
import { getAppState, resetAppState } from '../lib/store.js';
import { createFakeBridge } from '../test/fakeBridge.js';
import { confirmation, emptyStates } from '../test/shown.js';

vi.mock('../lib/bridge.js', () => ({ invokeCommand: vi.fn() }));

const bridge = createFakeBridge();
const toasts = () => getAppState().notifications.map((t) => [t.type, t.message]);

const dup = (path, size, modified, first = false) => ({
  path, name: path.split('/').pop(), size, modified, hash: 'h', is_original: first, selected: !first,
});
const group = (size, files) => ({ hash: 'h', size, reclaimable_size: (files.length - 1) * size, files });
const GROUPS = [
  group(20480, [dup('/home/u/a1', 20480, 100, true), dup('/home/u/x/a2', 20480, 300), dup('/home/u/y/a3', 20480, 200)]),
  group(10240, [dup('/home/u/b1', 10240, null, true), dup('/home/u/z/b2', 10240, null)]),
];
const sorted = (set) => [...set].sort();

describe('duplicate selection rules', () => {
  it.each([
    ['keepFirst', ['/home/u/x/a2', '/home/u/y/a3', '/home/u/z/b2']],
    ['keepNewest', ['/home/u/a1', '/home/u/y/a3', '/home/u/z/b2']],
    ['keepOldest', ['/home/u/x/a2', '/home/u/y/a3', '/home/u/z/b2']],
  ])('%s', (preset, expected) => {
    expect(sorted(PRESETS[preset](GROUPS))).toEqual(expected);
  });

  it('keeps the first file when times are equal or unknown, under both time presets', () => {
    const g = [group(1, [dup('/p/1', 1, 5), dup('/p/2', 1, 5), dup('/p/3', 1, null)])];
    expect(sorted(PRESETS.keepNewest(g))).toEqual(['/p/2', '/p/3']);
    expect(sorted(PRESETS.keepOldest(g))).toEqual(['/p/1', '/p/2']);
  });

  it('preselects what the back end did not mark as original', () => {
    const g = [group(1, [dup('/p/1', 1, 1), dup('/p/2', 1, 1, true)])];
    expect(sorted(preselect(g))).toEqual(['/p/1']);
    expect(sorted(preselect(GROUPS))).toEqual(sorted(PRESETS.keepFirst(GROUPS)));
  });

  it.each([
    [['/home/u/x/a2'], 0],
    [['/home/u/b1', '/home/u/z/b2'], 1],
    [['/home/u/a1', '/home/u/x/a2', '/home/u/y/a3', '/home/u/b1', '/home/u/z/b2'], 2],
  ])('selection %j empties %i groups', (paths, count) => {
    expect(groupsLosingEveryCopy(GROUPS, new Set(paths))).toBe(count);
  });

  it('counts each selected path once', () => {
    const twice = [...GROUPS, group(10240, [dup('/home/u/z/b2', 10240, 1), dup('/q', 10240, 1)])];
    expect(selectedBytes(twice, new Set(['/home/u/z/b2', '/home/u/x/a2']))).toBe(30720);
  });
});

describe('DuplicatesView', () => {
  beforeEach(() => {
    localStorage.clear();
    resetAppState();
    bridge.reset();
    invokeCommand.mockImplementation(bridge.invoke);
    bridge.on('find_duplicates', GROUPS);
  });

  const box = (path) => screen.getByRole('checkbox', { name: `Select ${path}` });
  const checked = () => screen.getAllByRole('checkbox').filter((b) => b.checked).map((b) => b.getAttribute('aria-label').slice(7)).sort();
  const summary = () => document.querySelector('.dup-summary-line').textContent;
  const summaryTitle = () => document.querySelector('.dup-summary-title').textContent;
  // Each drawn group's head as read: title, copies and size, reclaimable.
  const groupHeads = () =>
    [...document.querySelectorAll('.dup-group-head')].map((head) => [...head.children].map((part) => part.textContent));

  it('scans /home from 10 KiB with no filter lit and preselects all but the originals', async () => {
    render(<DuplicatesView />);
    await screen.findByText('Duplicate Group #2');
    expect(bridge.argsOf('find_duplicates')).toEqual([{ targetPath: '/home', minSizeBytes: 10240 }]);
    for (const label of ['All Files', '> 1 MB', '> 10 MB', '> 50 MB']) {
      expect(screen.getByRole('button', { name: label }).className).toContain('btn-secondary');
    }
    expect(checked()).toEqual(['/home/u/x/a2', '/home/u/y/a3', '/home/u/z/b2']);
    expect(summaryTitle()).toBe('Found 2 duplicate groups');
    expect(summary()).toBe('Total reclaimable: 50 KB • Selected: 50 KB (3 files)');
    expect(groupHeads()).toEqual([
      ['Duplicate Group #1', '(3 copies of 20 KB)', 'Reclaimable: 40 KB'],
      ['Duplicate Group #2', '(2 copies of 10 KB)', 'Reclaimable: 10 KB'],
    ]);
    expect(screen.getAllByText('Original / First')).toHaveLength(2);
    expect(box('/home/u/x/a2').closest('.dup-file').className).toContain('dup-file-selected');
  });

  it('Keep Newest keeps the newest copy, which need not be the first', async () => {
    render(<DuplicatesView />);
    await screen.findByText('Duplicate Group #2');
    fireEvent.click(screen.getByRole('button', { name: 'Keep Newest' }));
    expect(checked()).toEqual(['/home/u/a1', '/home/u/y/a3', '/home/u/z/b2']);
    fireEvent.click(screen.getByRole('button', { name: 'Keep Oldest' }));
    expect(checked()).toEqual(['/home/u/x/a2', '/home/u/y/a3', '/home/u/z/b2']);
    fireEvent.click(box('/home/u/x/a2'));
    fireEvent.click(box('/home/u/b1'));
    expect(checked()).toEqual(['/home/u/b1', '/home/u/y/a3', '/home/u/z/b2']);
    fireEvent.click(screen.getByRole('button', { name: 'Duplicates (Keep 1)' }));
    expect(checked()).toEqual(['/home/u/x/a2', '/home/u/y/a3', '/home/u/z/b2']);
  });

  it.each([
    ['All Files', 0],
    ['> 1 MB', 1048576],
    ['> 50 MB', 52428800],
  ])('"%s" scans at once with %i bytes and lights up', async (label, bytes) => {
    render(<DuplicatesView />);
    await screen.findByText('Duplicate Group #2');
    fireEvent.click(screen.getByRole('button', { name: label }));
    expect(bridge.argsOf('find_duplicates').at(-1)).toEqual({ targetPath: '/home', minSizeBytes: bytes });
    expect(screen.getByRole('button', { name: label }).className).toContain('btn-primary');
  });

  it('an empty answer shows the info toast and the empty state, without a summary', async () => {
    bridge.on('find_duplicates', []);
    render(<DuplicatesView />);
    await screen.findByText('No Duplicate Files Detected');
    expect(emptyStates().map(([title]) => title)).toEqual(['No Duplicate Files Detected']);
    expect(toasts()).toEqual([['info', 'No duplicate files found in selected directory']]);
    expect(document.querySelector('.dup-summary')).toBeNull();
    bridge.on('find_duplicates', GROUPS);
    fireEvent.click(screen.getByRole('button', { name: 'Run Duplicate Scan' }));
    await screen.findByText('Duplicate Group #1');
    expect(groupHeads().map(([title]) => title)).toEqual(['Duplicate Group #1', 'Duplicate Group #2']);
    expect(emptyStates()).toEqual([]);
  });

  it('a refused scan keeps the groups and empties the selection', async () => {
    render(<DuplicatesView />);
    await screen.findByText('Duplicate Group #2');
    bridge.fail('find_duplicates', 'Directory does not exist: /home');
    fireEvent.click(screen.getByRole('button', { name: 'Scan for Duplicates' }));
    await waitFor(() => expect(toasts()).toEqual([['danger', 'Duplicate detection failed: Directory does not exist: /home']]));
    expect(groupHeads().map(([title]) => title)).toEqual(['Duplicate Group #1', 'Duplicate Group #2']);
    expect(checked()).toEqual([]);
    expect(screen.getByRole('button', { name: /^Trash Selected/ }).disabled).toBe(true);
  });

  it('a slower older scan answered after a newer one is ignored', async () => {
    bridge.hold('find_duplicates');
    render(<DuplicatesView />);
    expect(document.querySelector('.dup-loading').textContent).toBe('Analyzing file sizes and computing SHA256 checksums...');
    fireEvent.click(screen.getByRole('button', { name: '> 1 MB' }));
    const [older, newer] = bridge.waiting('find_duplicates');
    await act(async () => newer.resolve([group(2097152, [dup('/big/1', 2097152, 1, true), dup('/big/2', 2097152, 1)])]));
    await act(async () => older.resolve(GROUPS));
    expect(summaryTitle()).toBe('Found 1 duplicate groups');
    expect(groupHeads()).toEqual([['Duplicate Group #1', '(2 copies of 2 MB)', 'Reclaimable: 2 MB']]);
    expect(checked()).toEqual(['/big/2']);
    expect(toasts()).toEqual([]);
  });

  it.each([
    [
      'everything moved',
      { success: true, freed_bytes: 51200, freed_readable: '50 KB', items_removed_count: 3, errors: [] },
      [['success', 'Cleaned 3 duplicate files (50 KB freed)']],
      [['cleanup', 'Removed 3 duplicate files', 51200]],
    ],
    [
      'some refused',
      { success: false, freed_bytes: 20480, freed_readable: '20 KB', items_removed_count: 1, errors: ['e1', 'e2'] },
      [['success', 'Cleaned 1 duplicate files (20 KB freed)'], ['warning', '2 items could not be moved to Trash']],
      [['cleanup', 'Removed 1 duplicate files', 20480]],
    ],
    [
      'nothing moved',
      { success: false, freed_bytes: 0, freed_readable: '0 B', items_removed_count: 0, errors: ['e1'] },
      [['warning', '1 item could not be moved to Trash']],
      [],
    ],
  ])('moving to the trash (%s): toasts, history and a new scan', async (_name, answer, expected, history) => {
    bridge.on('execute_cleanup', answer);
    render(<DuplicatesView />);
    await screen.findByText('Duplicate Group #2');
    fireEvent.click(screen.getByRole('button', { name: 'Trash Selected (50 KB)' }));
    const dialog = screen.getByRole('dialog', { name: 'Move Duplicates to Trash' });
    expect(confirmation(dialog)).toEqual({
      title: 'Move Duplicates to Trash',
      message: 'Are you sure you want to move 3 duplicate file(s) totaling 50 KB to the system Trash? Original versions will remain intact.',
      items: ['/home/u/x/a2', '/home/u/y/a3', '/home/u/z/b2'],
    });
    expect(within(dialog).queryByRole('alert')).toBeNull();
    fireEvent.click(within(dialog).getByRole('button', { name: 'Move to Trash' }));
    await waitFor(() => expect(toasts()).toEqual(expected));
    expect(bridge.argsOf('execute_cleanup')).toEqual([
      { items: ['/home/u/x/a2', '/home/u/y/a3', '/home/u/z/b2'], moveToTrash: true },
    ]);
    expect(getAppState().history.map((h) => [h.type, h.summary, h.bytesReclaimed])).toEqual(history);
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(bridge.argsOf('find_duplicates')).toHaveLength(2);
  });

  it('selecting every copy of a group replaces the reassurance with a danger note', async () => {
    render(<DuplicatesView />);
    await screen.findByText('Duplicate Group #2');
    fireEvent.click(box('/home/u/b1'));
    fireEvent.click(screen.getByRole('button', { name: /^Trash Selected/ }));
    const dialog = screen.getByRole('dialog');
    expect(dialog.textContent).not.toContain('Original versions will remain intact.');
    expect(within(dialog).getByRole('alert').textContent).toBe(
      'Every copy of 1 group is selected: none of its files will remain outside the Trash.',
    );
    expect(within(dialog).getByRole('button', { name: 'Move to Trash' }).className).toContain('btn-danger');
    fireEvent.click(box('/home/u/a1'));
    expect(within(dialog).getByRole('alert').textContent).toContain('Every copy of 2 groups is selected');
  });

  it('a refused cleanup keeps the dialog open and records nothing', async () => {
    bridge.fail('execute_cleanup', 'Cleanup execution failed: boom');
    render(<DuplicatesView />);
    await screen.findByText('Duplicate Group #2');
    fireEvent.click(screen.getByRole('button', { name: /^Trash Selected/ }));
    fireEvent.click(within(screen.getByRole('dialog')).getByRole('button', { name: 'Move to Trash' }));
    await waitFor(() => expect(toasts()).toEqual([['danger', 'Failed to clean duplicates: Cleanup execution failed: boom']]));
    expect(screen.getByRole('dialog', { name: 'Move Duplicates to Trash' }).querySelector('.confirm-message').textContent)
      .toContain('Are you sure you want to move 3 duplicate file(s)');
    expect(getAppState().history).toEqual([]);
  });

  it('a refused reveal shows the rejection alone', async () => {
    bridge.fail('reveal_path', 'Failed to reveal directory: x');
    render(<DuplicatesView />);
    await screen.findByText('Duplicate Group #2');
    fireEvent.click(box('/home/u/b1').closest('.dup-file').querySelector('[title="Reveal in File Manager"]'));
    await waitFor(() => expect(toasts()).toEqual([['danger', 'Failed to reveal directory: x']]));
    expect(bridge.argsOf('reveal_path')).toEqual([{ path: '/home/u/b1' }]);
  });
});

describe('DuplicatesView with 3,000 groups', () => {
  const COUNT = 3000;
  // Group i: two copies, the second newer, of (i + 1) KiB.
  const MANY = Array.from({ length: COUNT }, (_, i) =>
    group((i + 1) * 1024, [dup(`/home/u/g${i}/one`, (i + 1) * 1024, 100, true), dup(`/home/u/g${i}/two`, (i + 1) * 1024, 200)]),
  );

  beforeEach(() => {
    localStorage.clear();
    resetAppState();
    bridge.reset();
    invokeCommand.mockImplementation(bridge.invoke);
    bridge.on('find_duplicates', MANY);
  });

  const summary = () => document.querySelector('.dup-summary-line').textContent;

  it('draws a window of groups while the selection, presets and totals cover all of them', async () => {
    const { container } = render(
      <div className="content-scroll">
        <DuplicatesView />
      </div>,
    );
    await screen.findByText('Duplicate Group #1');
    expect(document.querySelector('.dup-summary-title').textContent).toBe('Found 3000 duplicate groups');
    expect(document.querySelectorAll('.dup-group').length).toBeLessThan(60);
    expect(screen.queryByText(`Duplicate Group #${COUNT}`)).toBeNull();
    // Every second copy is chosen after the scan, drawn or not.
    expect(summary()).toBe('Total reclaimable: 4.3 GB • Selected: 4.3 GB (3000 files)');

    fireEvent.click(screen.getByRole('button', { name: 'Keep Newest' }));
    expect(summary()).toBe('Total reclaimable: 4.3 GB • Selected: 4.3 GB (3000 files)');
    expect(screen.getByRole('checkbox', { name: 'Select /home/u/g0/one' }).checked).toBe(true);

    // The last group, drawn once scrolled to: its newer copy is kept by the preset.
    const scroller = container.querySelector('.content-scroll');
    Object.defineProperty(scroller, 'clientHeight', { value: 1000, configurable: true });
    Object.defineProperty(scroller, 'scrollHeight', { value: COUNT * 140, configurable: true });
    Object.defineProperty(scroller, 'scrollTop', { value: COUNT * 140 - 1000, configurable: true });
    fireEvent.scroll(scroller);
    const last = (await screen.findByText(`Duplicate Group #${COUNT}`)).closest('.dup-group');
    expect(within(last).getByRole('checkbox', { name: `Select /home/u/g${COUNT - 1}/one` }).checked).toBe(true);
    expect(within(last).getByRole('checkbox', { name: `Select /home/u/g${COUNT - 1}/two` }).checked).toBe(false);
    fireEvent.click(within(last).getByRole('checkbox', { name: `Select /home/u/g${COUNT - 1}/two` }));
    expect(summary()).toContain('(3001 files)');

    fireEvent.click(screen.getByRole('button', { name: /Trash Selected/ }));
    const dialog = screen.getByRole('dialog', { name: 'Move Duplicates to Trash' });
    expect(within(dialog).getByRole('alert').textContent).toBe(
      'Every copy of 1 group is selected: none of its files will remain outside the Trash.',
    );
  });
});

import { describe, it, expect, vi, beforeEach } from 'vitest';
import { act, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import LargeFilesView, { minimumText } from './LargeFilesView.jsx';
import { invokeCommand } from '../lib/bridge.js';
import { getAppState, resetAppState } from '../lib/store.js';
import { createFakeBridge } from '../test/fakeBridge.js';
import { confirmation, emptyStates } from '../test/shown.js';

vi.mock('../lib/bridge.js', () => ({ invokeCommand: vi.fn() }));

const bridge = createFakeBridge();
const toasts = () => getAppState().notifications.map((t) => [t.type, t.message]);
const MiB = 1048576;

const file = (name, mib) => ({
  path: `/home/u/${name}`, name, size: mib * MiB, modified: 1700000000, category: 'Videos', readable_size: `${mib} MB`,
});
const FILES = [file('a.mkv', 900), file('b.iso', 300), file('c.tar', 200)];

beforeEach(() => {
  localStorage.clear();
  resetAppState();
  bridge.reset();
  invokeCommand.mockImplementation(bridge.invoke);
  bridge.on('get_large_files', FILES);
});

const rowBox = (name) => within(screen.getByText(name).closest('tr')).getByRole('checkbox');
const headerBox = () => screen.getByRole('checkbox', { name: 'Select all' });
const fileNames = () => [...document.querySelectorAll('.ff-file-name')].map((n) => n.textContent);
const selectionText = () => document.querySelector('.ff-selection-bar')?.textContent ?? null;

describe('large file finder', () => {
  it.each([
    [100, '100 MB'],
    [500, '500 MB'],
    [1024, '1 GB'],
    [5120, '5 GB'],
  ])('minimum %s MiB reads %s', (mib, text) => {
    expect(minimumText(mib)).toBe(text);
  });

  it('searches /home from 100 MiB with 50 rows on mount', async () => {
    render(<LargeFilesView />);
    await screen.findByText('a.mkv');
    expect(bridge.argsOf('get_large_files')).toEqual([{ targetPath: '/home', minSizeBytes: 100 * MiB, limit: 50 }]);
    expect(screen.getByRole('button', { name: '> 100 MB' }).className).toContain('btn-primary');
    expect(screen.getByRole('button', { name: '> 1 GB' }).className).toContain('btn-secondary');
  });

  it.each([
    ['> 500 MB', 500, '500 MB'],
    ['> 5 GB', 5120, '5 GB'],
  ])('%s with no result asks for %s MiB and names %s in the empty state', async (label, mib, text) => {
    render(<LargeFilesView />);
    await screen.findByText('a.mkv');
    bridge.on('get_large_files', []);
    fireEvent.click(screen.getByRole('button', { name: label }));
    await screen.findByText('No Large Files Found');
    expect(emptyStates()).toEqual([['No Large Files Found', `No files larger than ${text} found in /home.`]]);
    expect(fileNames()).toEqual([]);
    expect(bridge.argsOf('get_large_files').at(-1)).toEqual({ targetPath: '/home', minSizeBytes: mib * MiB, limit: 50 });
  });

  it('"Top 25" asks for 25 at once and empties the selection', async () => {
    render(<LargeFilesView />);
    await screen.findByText('a.mkv');
    fireEvent.click(rowBox('a.mkv'));
    expect(selectionText()).toBe('1 file(s) selected (900 MB)ClearMove to Trash');
    fireEvent.change(screen.getByRole('combobox', { name: 'Show' }), { target: { value: '25' } });
    expect(selectionText()).toBeNull();
    expect(bridge.argsOf('get_large_files').at(-1)).toEqual({ targetPath: '/home', minSizeBytes: 100 * MiB, limit: 25 });
    await screen.findByText('a.mkv');
    expect(rowBox('a.mkv').checked).toBe(false);
  });

  it('the header box selects all rows, then none; Clear empties the selection', async () => {
    render(<LargeFilesView />);
    await screen.findByText('a.mkv');
    fireEvent.click(rowBox('a.mkv'));
    fireEvent.click(rowBox('b.iso'));
    expect(headerBox().checked).toBe(false);
    expect(selectionText()).toContain('2 file(s) selected (1.2 GB)');
    fireEvent.click(headerBox());
    expect(headerBox().checked).toBe(true);
    expect(['a.mkv', 'b.iso', 'c.tar'].map((n) => rowBox(n).checked)).toEqual([true, true, true]);
    expect(screen.getByText('c.tar').closest('tr').className).toContain('ff-row-selected');
    fireEvent.click(headerBox());
    expect(['a.mkv', 'b.iso', 'c.tar'].map((n) => rowBox(n).checked)).toEqual([false, false, false]);
    fireEvent.click(rowBox('c.tar'));
    fireEvent.click(screen.getByRole('button', { name: 'Clear' }));
    expect(selectionText()).toBeNull();
  });

  it('the header box is unchecked on an empty list', async () => {
    bridge.on('get_large_files', []);
    render(<LargeFilesView />);
    await screen.findByText('No files larger than 100 MB found in /home.');
    expect(emptyStates()).toEqual([['No Large Files Found', 'No files larger than 100 MB found in /home.']]);
    expect(screen.queryByRole('checkbox')).toBeNull();
  });

  it('a refused search shows "Scan failed: "', async () => {
    bridge.fail('get_large_files', 'Large files scan failed: boom');
    render(<LargeFilesView />);
    await waitFor(() => expect(toasts()).toEqual([['danger', 'Scan failed: Large files scan failed: boom']]));
  });

  it('a slower older search answered after a newer one is ignored', async () => {
    bridge.hold('get_large_files');
    render(<LargeFilesView />);
    fireEvent.click(screen.getByRole('button', { name: '> 1 GB' }));
    const [older, newer] = bridge.waiting('get_large_files');
    expect(older.args.minSizeBytes).toBe(100 * MiB);
    expect(newer.args.minSizeBytes).toBe(1024 * MiB);
    await act(async () => newer.resolve([file('huge.img', 4096)]));
    await act(async () => older.resolve(FILES));
    expect(fileNames()).toEqual(['huge.img']);
  });

  it.each([
    [
      'all moved',
      { success: true, freed_bytes: 1, freed_readable: '1 B', items_removed_count: 2, errors: [] },
      [['success', 'Moved 2 items to Trash']],
    ],
    [
      'some refused',
      { success: false, freed_bytes: 1, freed_readable: '1 B', items_removed_count: 1, errors: ["Failed to trash '/home/u/b.iso': busy"] },
      [['success', 'Moved 1 items to Trash'], ['warning', '1 item could not be moved to Trash']],
    ],
    [
      'none moved',
      { success: false, freed_bytes: 0, freed_readable: '0 B', items_removed_count: 0, errors: ['x', 'y'] },
      [['warning', '2 items could not be moved to Trash']],
    ],
  ])('moving to the trash (%s) reports the answer and searches again', async (_name, answer, expected) => {
    bridge.on('execute_cleanup', answer);
    render(<LargeFilesView />);
    await screen.findByText('a.mkv');
    fireEvent.click(rowBox('a.mkv'));
    fireEvent.click(rowBox('b.iso'));
    fireEvent.click(screen.getByRole('button', { name: 'Move to Trash' }));
    const dialog = screen.getByRole('dialog', { name: 'Move Selected Large Files to Trash' });
    expect(confirmation(dialog)).toEqual({
      title: 'Move Selected Large Files to Trash',
      message: 'Are you sure you want to move 2 large file(s) totaling 1.2 GB to the system Trash?',
      items: ['a.mkv (900 MB)', 'b.iso (300 MB)'],
    });
    expect(within(dialog).queryByText(/permanently delete/)).toBeNull();
    fireEvent.click(within(dialog).getByRole('button', { name: 'Move to Trash' }));
    await waitFor(() => expect(toasts()).toEqual(expected));
    expect(bridge.argsOf('execute_cleanup')).toEqual([{ items: ['/home/u/a.mkv', '/home/u/b.iso'], moveToTrash: true }]);
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(bridge.argsOf('get_large_files')).toHaveLength(2);
    expect(getAppState().history).toEqual([]);
  });

  it('a refused cleanup keeps the dialog open', async () => {
    bridge.fail('execute_cleanup', 'Cleanup execution failed: boom');
    render(<LargeFilesView />);
    await screen.findByText('a.mkv');
    fireEvent.click(rowBox('c.tar'));
    fireEvent.click(screen.getByRole('button', { name: 'Move to Trash' }));
    fireEvent.click(within(screen.getByRole('dialog')).getByRole('button', { name: 'Move to Trash' }));
    await waitFor(() => expect(toasts()).toEqual([['danger', 'Failed to move files: Cleanup execution failed: boom']]));
    expect(confirmation(screen.getByRole('dialog')).items).toEqual(['c.tar (200 MB)']);
    expect(bridge.argsOf('get_large_files')).toHaveLength(1);
  });

  it('a refused reveal shows the rejection alone', async () => {
    bridge.fail('reveal_path', 'Failed to reveal directory: no opener');
    render(<LargeFilesView />);
    await screen.findByText('a.mkv');
    fireEvent.click(within(screen.getByText('b.iso').closest('tr')).getByTitle('Reveal in File Manager'));
    await waitFor(() => expect(toasts()).toEqual([['danger', 'Failed to reveal directory: no opener']]));
    expect(bridge.argsOf('reveal_path')).toEqual([{ path: '/home/u/b.iso' }]);
  });
});

describe('large file finder with 100 results', () => {
  const MANY = Array.from({ length: 100 }, (_, i) => file(`big${String(i).padStart(3, '0')}.iso`, 1000 - i));

  it('draws a window of rows while "Select all" and the trash take every result', async () => {
    bridge.on('get_large_files', MANY);
    bridge.on('execute_cleanup', { success: true, items_removed_count: 100, freed_bytes: 0, freed_readable: '0 B', errors: [] });
    render(<LargeFilesView />);
    await screen.findByText('big000.iso');
    const drawn = () => document.querySelectorAll('tbody tr:not(.virtual-spacer)').length;
    expect(drawn()).toBeLessThan(50);
    expect(screen.queryByText('big099.iso')).toBeNull();

    fireEvent.click(headerBox());
    expect(selectionText()).toContain('100 file(s) selected (92.8 GB)');
    expect(headerBox().checked).toBe(true);
    fireEvent.click(rowBox('big000.iso'));
    expect(selectionText()).toContain('99 file(s) selected');
    expect(headerBox().checked).toBe(false);
    fireEvent.click(rowBox('big000.iso'));

    fireEvent.click(screen.getByRole('button', { name: 'Move to Trash' }));
    const dialog = screen.getByRole('dialog', { name: 'Move Selected Large Files to Trash' });
    const lines = confirmation(dialog).items;
    expect(lines).toHaveLength(100);
    expect(lines.at(-1)).toBe('big099.iso (901 MB)');
    fireEvent.click(within(dialog).getByRole('button', { name: 'Move to Trash' }));
    await waitFor(() => expect(bridge.argsOf('execute_cleanup')).toHaveLength(1));
    expect([...bridge.argsOf('execute_cleanup')[0].items].sort()).toEqual(MANY.map((f) => f.path));
  });
});

import { describe, it, expect, vi, beforeEach } from 'vitest';
import { act, renderHook, waitFor } from '@testing-library/react';
import { invokeCommand } from '../lib/bridge.js';
import { resetAppState } from '../lib/store.js';
import { createFakeBridge } from '../test/fakeBridge.js';
import { useDuplicates } from './useDuplicates.js';
import { useLargeFiles } from './useLargeFiles.js';
import { useExplorer } from './useExplorer.js';
import { useDownloads } from './useDownloads.js';

vi.mock('../lib/bridge.js', () => ({ invokeCommand: vi.fn() }));

const bridge = createFakeBridge();
const CLEANED = { success: true, freed_bytes: 1, freed_readable: '1 B', items_removed_count: 1, errors: [] };
const file = (path) => ({ path, name: path.split('/').pop(), size: 1, is_dir: false, modified: 1, extension: null, category: 'Other', mime_type: null });

beforeEach(() => {
  localStorage.clear();
  // Moves to the trash go at once, the toolbar in reach while they run.
  localStorage.setItem('velmora_confirm', 'false');
  resetAppState();
  bridge.reset();
  invokeCommand.mockReset();
  invokeCommand.mockImplementation(bridge.invoke);
});

describe('a removal answered after the user chose another minimum', () => {
  it.each([
    ['large files', useLargeFiles, 'get_large_files', [{ path: '/home/a', name: 'a', size: 1, modified: 1, category: 'Other', readable_size: '1 B' }],
      (view) => view.setMinMiB(1024), (args) => args.minSizeBytes, 1024 * 1048576],
    ['duplicates', useDuplicates, 'find_duplicates', [{ hash: 'h', size: 1, reclaimable_size: 1, files: [] }],
      (view) => view.setMinKiB(1024), (args) => args.minSizeBytes, 1024 * 1024],
  ])('%s: reloads with the minimum chosen by then', async (_, useView, listing, rows, choose, minimumOf, expected) => {
    bridge.on(listing, rows);
    bridge.hold('execute_cleanup');
    const { result } = renderHook(() => useView());
    await waitFor(() => expect(result.current.loading).toBe(false));
    act(() => result.current.toggle('/home/a'));
    act(() => result.current.confirmRemoval());
    await waitFor(() => expect(bridge.waiting('execute_cleanup')).toHaveLength(1));

    act(() => choose(result.current));
    await waitFor(() => expect(bridge.argsOf(listing)).toHaveLength(2));
    await act(async () => bridge.waiting('execute_cleanup')[0].resolve(CLEANED));

    await waitFor(() => expect(bridge.argsOf(listing)).toHaveLength(3));
    expect(minimumOf(bridge.argsOf(listing)[2])).toBe(expected);
  });
});

describe('the explorer', () => {
  it('sends one removal at a time, and lists the folder again once it is done', async () => {
    bridge.on('list_directory', { current_path: '/home', parent_path: '/', total_size: 1, items: [file('/home/x')] });
    bridge.hold('delete_file_safely');
    const { result } = renderHook(() => useExplorer());
    await waitFor(() => expect(result.current.entries).toHaveLength(1));

    const [entry] = result.current.entries;
    act(() => result.current.trashItem(entry));
    act(() => result.current.trashItem(entry));
    expect(bridge.argsOf('delete_file_safely')).toEqual([{ path: '/home/x', permanent: false }]);

    await act(async () => bridge.waiting('delete_file_safely')[0].resolve(null));
    await waitFor(() => expect(bridge.argsOf('list_directory')).toEqual([{ path: '/home' }, { path: '/home' }]));
    act(() => result.current.trashItem(entry));
    expect(bridge.argsOf('delete_file_safely')).toHaveLength(2);
  });
});

describe('the downloads', () => {
  it('asks for no folder when the home listing names none', async () => {
    bridge.on('list_directory', { current_path: '', parent_path: null, total_size: 0, items: [file('/x')] });
    const { result } = renderHook(() => useDownloads());
    await waitFor(() => expect(result.current.loading).toBe(false));
    expect(bridge.argsOf('list_directory')).toEqual([{ path: null }]);
    expect(result.current.entries).toEqual([]);
  });

  it('the header box takes and leaves only the rows the filter shows', async () => {
    const big = { ...file('/home/u/Downloads/big.iso'), size: 200 * 1048576 };
    const small = file('/home/u/Downloads/small.txt');
    bridge.on('list_directory', (args) =>
      args.path === null
        ? { current_path: '/home/u', parent_path: '/home', total_size: 0, items: [] }
        : { current_path: args.path, parent_path: '/home/u', total_size: 0, items: [big, small] });
    const { result } = renderHook(() => useDownloads());
    await waitFor(() => expect(result.current.entries).toHaveLength(2));
    act(() => result.current.toggle(small.path));
    act(() => result.current.setFilter('large'));
    expect(result.current.headerState).toBe('none');

    act(() => result.current.toggleShown());
    expect(result.current.headerState).toBe('all');
    expect([...result.current.selection].sort()).toEqual([big.path, small.path]);
    act(() => result.current.toggleShown());
    expect([...result.current.selection]).toEqual([small.path]);
  });
});

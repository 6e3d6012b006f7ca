// "Always Require Confirmation" of the settings: when the user unticked it, a
// move to the trash (which can be undone) goes ahead without the dialog; what
// cannot be undone (emptying the trash, ending a process) asks whatever the
// setting says.
import { describe, it, expect, vi, beforeEach } from 'vitest';
import { fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { invokeCommand } from '../lib/bridge.js';
import { resetAppState } from '../lib/store.js';
import { createFakeBridge } from '../test/fakeBridge.js';
import CacheView from './CacheView.jsx';
import CleanupView from './CleanupView.jsx';
import DownloadsView from './DownloadsView.jsx';
import DuplicatesView from './DuplicatesView.jsx';
import ExplorerView from './ExplorerView.jsx';
import LargeFilesView from './LargeFilesView.jsx';
import LeftoversView from './LeftoversView.jsx';
import ProcessesView from './ProcessesView.jsx';
import TrashView from './TrashView.jsx';

vi.mock('../lib/bridge.js', () => ({ invokeCommand: vi.fn() }));

const bridge = createFakeBridge();
const MiB = 1048576;
const CLEANED = { success: true, items_removed_count: 1, freed_bytes: MiB, freed_readable: '1 MB', errors: [] };

const cacheItem = {
  id: 'thumbs', name: 'Thumbnails', path: '/h/.cache/thumbnails', size_bytes: MiB, size_readable: '1 MB',
  category_id: 'thumbnails', safety_level: 'Safe', description: 'd', is_selected: true, file_count: 1, last_modified: null,
};
const CATALOGUE = {
  total_reclaimable_bytes: MiB, total_reclaimable_readable: '1 MB', safe_reclaimable_bytes: MiB, safe_reclaimable_readable: '1 MB',
  categories: [{
    id: 'thumbnails', title: 'Thumbnail Caches', description: 'About', default_selected: true, safety_level: 'Safe',
    total_bytes: MiB, total_readable: '1 MB', items: [cacheItem],
  }],
};
const entry = (path) => ({
  path, name: path.split('/').pop(), size: MiB, is_dir: false, modified: 1700000000, extension: 'iso', category: 'Installers', mime_type: null,
});
const listing = (args) => {
  if (args.path === null) return { current_path: '/h', parent_path: '/', total_size: 0, items: [] };
  return { current_path: args.path, parent_path: '/h', total_size: MiB, items: [entry(`${args.path}/disk.iso`)] };
};
const dup = (path, first) => ({
  path, name: path.split('/').pop(), size: 20480, modified: 1, hash: 'h', is_original: first, selected: !first,
});

const clickButton = (name) => fireEvent.click(screen.getByRole('button', { name }));
const tickRow = (name) => fireEvent.click(within(screen.getByText(name).closest('tr')).getByRole('checkbox'));

// view, its answers, what is on screen once loaded, how the user asks for the
// move, the command and arguments it sends.
const TRASH_MOVES = [
  ['cache analyzer', CacheView, { scan_cleanup_candidates: CATALOGUE }, 'Thumbnails',
    () => clickButton(/^Clean Selected/), ['execute_cleanup', { items: ['/h/.cache/thumbnails'], moveToTrash: true }]],
  ['cleanup center', CleanupView, { scan_cleanup_candidates: CATALOGUE }, 'Thumbnails',
    () => clickButton(/^Review & Clean/), ['execute_cleanup', { items: ['/h/.cache/thumbnails'], moveToTrash: true }]],
  ['downloads', DownloadsView, { list_directory: listing }, 'disk.iso',
    () => {
      tickRow('disk.iso');
      clickButton(/^Trash Selected/);
    },
    ['execute_cleanup', { items: ['/h/Downloads/disk.iso'], moveToTrash: true }]],
  ['duplicates', DuplicatesView, {
    find_duplicates: [{ hash: 'h', size: 20480, reclaimable_size: 20480, files: [dup('/h/a', true), dup('/h/b', false)] }],
  }, '/h/b', () => clickButton(/^Trash Selected/), ['execute_cleanup', { items: ['/h/b'], moveToTrash: true }]],
  ['large files', LargeFilesView, {
    get_large_files: [{ path: '/h/big.mkv', name: 'big.mkv', size: 900 * MiB, modified: 1, category: 'Videos', readable_size: '900 MB' }],
  }, 'big.mkv',
    () => {
      tickRow('big.mkv');
      clickButton('Move to Trash');
    },
    ['execute_cleanup', { items: ['/h/big.mkv'], moveToTrash: true }]],
  ['leftovers', LeftoversView, {
    get_application_leftovers: [{
      app_name: 'OldEditor', app_id: 'OldEditor', is_app_installed: false, total_size_bytes: MiB, total_size_readable: '1 MB',
      items: [{ path: '/h/.config/OldEditor', category: 'Configuration', size_bytes: MiB, size_readable: '1 MB', file_count: 1, is_selected: true }],
    }],
  }, 'OldEditor',
    () => {
      fireEvent.click(screen.getByRole('checkbox', { name: 'Select OldEditor' }));
      clickButton(/^Move to Trash/);
    }, ['execute_cleanup', { items: ['/h/.config/OldEditor'], moveToTrash: true }]],
  ['file explorer', ExplorerView, { list_directory: listing }, 'disk.iso',
    () => fireEvent.click(within(screen.getByText('disk.iso').closest('tr')).getByTitle('Move to Trash')),
    ['delete_file_safely', { path: '/home/disk.iso', permanent: false }]],
];

beforeEach(() => {
  localStorage.clear();
  resetAppState();
  bridge.reset();
  invokeCommand.mockImplementation(bridge.invoke);
  bridge.on('execute_cleanup', CLEANED);
  bridge.on('delete_file_safely', null);
  vi.spyOn(console, 'warn').mockImplementation(() => {});
});

async function show(View, answers, ready) {
  for (const [cmd, answer] of Object.entries(answers)) bridge.on(cmd, answer);
  render(<View />);
  await screen.findAllByText(ready);
}

describe('moves to the trash and the confirmation setting', () => {
  it.each(TRASH_MOVES)('%s asks first while the setting is on', async (_, View, answers, ready, ask, [cmd]) => {
    localStorage.setItem('velmora_confirm', 'true');
    await show(View, answers, ready);
    ask();
    expect(screen.queryByRole('dialog')).not.toBeNull();
    expect(bridge.argsOf(cmd)).toEqual([]);
  });

  it.each(TRASH_MOVES)('%s moves at once once it was unticked', async (_, View, answers, ready, ask, [cmd, args]) => {
    localStorage.setItem('velmora_confirm', 'false');
    await show(View, answers, ready);
    ask();
    expect(screen.queryByRole('dialog')).toBeNull();
    await waitFor(() => expect(bridge.argsOf(cmd)).toEqual([args]));
  });

  it('the older key turns it off too, when nothing newer is saved', async () => {
    localStorage.setItem('quorlin_confirm', 'false');
    const [, View, answers, ready, ask, [cmd, args]] = TRASH_MOVES[0];
    await show(View, answers, ready);
    ask();
    expect(screen.queryByRole('dialog')).toBeNull();
    await waitFor(() => expect(bridge.argsOf(cmd)).toEqual([args]));
  });
});

describe('what cannot be undone asks even with the confirmation unticked', () => {
  beforeEach(() => localStorage.setItem('velmora_confirm', 'false'));

  it('emptying the trash', async () => {
    await show(TrashView, {
      get_trash_items: {
        total_bytes: MiB, total_readable: '1 MB', file_count: 1,
        items: [{ id: 'a', name: 'a.txt', original_path: '/h/a.txt', trash_path: '/t/a.txt', size_bytes: MiB, size_readable: '1 MB', deletion_date: '2024-01-01T00:00:00', is_dir: false }],
      },
    }, 'a.txt');
    clickButton('Empty Trash');
    expect(screen.queryByRole('dialog', { name: 'Empty System Trash' })).not.toBeNull();
    expect(bridge.argsOf('empty_trash')).toEqual([]);
  });

  it('ending a process', async () => {
    await show(ProcessesView, {
      get_processes: [{
        pid: 40, name: 'firefox', exe_path: '/usr/bin/firefox', cmdline: [], cpu_usage: 1, memory_bytes: MiB, memory_readable: '1 MB',
        memory_percent: 1, status: 'Running', user: '1000', run_time_secs: 10, parent_pid: 1,
      }],
    }, 'firefox');
    fireEvent.click(screen.getAllByTitle('Terminate Process')[0]);
    expect(screen.queryByRole('dialog', { name: 'End Process Task' })).not.toBeNull();
    expect(bridge.argsOf('kill_process')).toEqual([]);
  });
});

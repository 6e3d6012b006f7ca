// A file, folder, application or process name holding the characters that
// reorder text on screen is shown with visible marks in every list, tooltip and
// dialog, so "HWX6\u202Eexe.txt" can never read as "HWX6txt.exe"; the path the
// view sends back to a command is still the exact one.
import { describe, it, expect, vi, beforeEach } from 'vitest';
import { act, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { invokeCommand } from '../lib/bridge.js';
import { resetAppState, setAppState } from '../lib/store.js';
import { createFakeBridge } from '../test/fakeBridge.js';
import ApplicationsView from './ApplicationsView.jsx';
import CacheView from './CacheView.jsx';
import DownloadsView from './DownloadsView.jsx';
import DuplicatesView from './DuplicatesView.jsx';
import ExplorerView from './ExplorerView.jsx';
import HistoryView from './HistoryView.jsx';
import LargeFilesView from './LargeFilesView.jsx';
import LargeFoldersView from './LargeFoldersView.jsx';
import LeftoversView from './LeftoversView.jsx';
import ProcessesView from './ProcessesView.jsx';
import StartupView from './StartupView.jsx';
import StorageView from './StorageView.jsx';
import TrashView from './TrashView.jsx';
import TreemapView from './TreemapView.jsx';
import ToastStack from '../shell/ToastStack.jsx';
import ExportReportDialog from '../widgets/ExportReportDialog.jsx';

vi.mock('../lib/bridge.js', () => ({ invokeCommand: vi.fn() }));

const bridge = createFakeBridge();
const MiB = 1048576;
const NAME = 'HWX6\u202Eexe.txt';
const SHOWN = 'HWX6[U+202E]exe.txt';
const DIR = '/home/u/\u2067dir\u2069';
const SHOWN_DIR = '/home/u/[U+2067]dir[U+2069]';
const FILE = `${DIR}/${NAME}`;
const SHOWN_FILE = `${SHOWN_DIR}/${SHOWN}`;
const CONTROLS = /[\u202A-\u202E\u2066-\u2069]/u;

// Every text and tooltip on the page (input values included) that still holds
// one of the controls. Labels for assistive technology are read out in logical
// order and are not drawn, so they may keep the exact name.
function leaks(root = document.body) {
  const found = [];
  const walker = document.createTreeWalker(root, NodeFilter.SHOW_TEXT);
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    if (CONTROLS.test(node.nodeValue)) found.push(`text: ${node.nodeValue}`);
  }
  for (const el of root.querySelectorAll('[title], input, textarea')) {
    if (CONTROLS.test(el.getAttribute('title') ?? '')) found.push(`title: ${el.getAttribute('title')}`);
    if ('value' in el && CONTROLS.test(el.value ?? '')) found.push(`value: ${el.value}`);
  }
  return found;
}

const onScreen = (text) => document.body.textContent.includes(text);
const dialog = () => screen.getByRole('dialog');
const confirmIn = (name) => fireEvent.click(within(dialog()).getByRole('button', { name }));
const rowOf = (text) => screen.getAllByText(text)[0].closest('tr');

const entry = (path) => ({
  path, name: path.split('/').pop(), size: MiB, is_dir: false, modified: 1700000000, extension: 'txt', category: 'Documents', mime_type: null,
});
const listing = (args) => {
  if (args.path === null) return { current_path: '/home/u', parent_path: '/home', total_size: 0, items: [] };
  if (args.path === '/home/u/Downloads') return { current_path: args.path, parent_path: '/home/u', total_size: MiB, items: [entry(`/home/u/Downloads/${NAME}`)] };
  return { current_path: DIR, parent_path: '/home/u', total_size: MiB, items: [entry(FILE)] };
};
const CLEANED = { success: true, items_removed_count: 1, freed_bytes: MiB, freed_readable: '1 MB', errors: [] };
const SCAN = {
  root_path: DIR, total_bytes: MiB, file_count: 1, folder_count: 1, duration_ms: 10,
  categories: [{ name: 'Documents', bytes: MiB, formatted: '1 MB', file_count: 1, percentage: 100, color: '#3584e4' }],
  extension_stats: {},
  largest_files: [{ path: FILE, name: NAME, size: MiB, modified: 1, category: 'Documents', readable_size: '1 MB' }],
  largest_folders: [{ path: DIR, name: '\u2067dir\u2069', size: MiB, file_count: 1, folder_count: 0, readable_size: '1 MB' }],
};

// view, answers, a text on screen once loaded, what the user does (opening
// dialogs, tooltips and panels that show the name), and the exact call it
// makes.
const VIEWS = [
  ['downloads', DownloadsView, { list_directory: listing }, SHOWN, () => {
    fireEvent.click(within(rowOf(SHOWN)).getByRole('checkbox'));
    fireEvent.click(screen.getByRole('button', { name: /^Trash Selected/ }));
    expect(onScreen(`/home/u/Downloads/${SHOWN}`)).toBe(true);
    expect(leaks()).toEqual([]);
    confirmIn('Move to Trash');
  }, ['execute_cleanup', { items: [`/home/u/Downloads/${NAME}`], moveToTrash: true }]],
  ['file explorer', ExplorerView, { list_directory: listing }, SHOWN, () => {
    expect(screen.getByRole('textbox', { name: 'Path' }).value).toBe(SHOWN_DIR);
    expect(screen.getByRole('navigation', { name: 'Breadcrumbs' }).textContent).toContain('[U+2067]dir[U+2069]');
    fireEvent.click(within(rowOf(SHOWN)).getByTitle('Move to Trash'));
    expect(leaks()).toEqual([]);
    confirmIn('Move to Trash');
  }, ['delete_file_safely', { path: FILE, permanent: false }]],
  ['file explorer location box', ExplorerView, { list_directory: listing }, SHOWN, () => {
    fireEvent.keyDown(screen.getByRole('textbox', { name: 'Path' }), { key: 'Enter' });
  }, ['list_directory', { path: DIR }]],
  ['large files', LargeFilesView, { get_large_files: [{ path: FILE, name: NAME, size: 900 * MiB, modified: 1, category: 'Videos', readable_size: '900 MB' }] }, SHOWN, () => {
    expect(onScreen(SHOWN_FILE)).toBe(true);
    fireEvent.click(within(rowOf(SHOWN)).getByRole('checkbox'));
    fireEvent.click(screen.getByRole('button', { name: 'Move to Trash' }));
    expect(leaks()).toEqual([]);
    confirmIn('Move to Trash');
  }, ['execute_cleanup', { items: [FILE], moveToTrash: true }]],
  ['large folders', LargeFoldersView, { get_large_folders: [{ path: FILE, name: NAME, size: MiB, file_count: 1, folder_count: 0, readable_size: '1 MB' }] }, SHOWN, () => {
    fireEvent.click(within(rowOf(SHOWN)).getByTitle('Reveal in File Manager'));
  }, ['reveal_path', { path: FILE }]],
  ['duplicates', DuplicatesView, {
    find_duplicates: [{ hash: 'h', size: 20480, reclaimable_size: 20480, files: [
      { path: `/home/u/${NAME}`, name: NAME, size: 20480, modified: 1, hash: 'h', is_original: true, selected: false },
      { path: FILE, name: NAME, size: 20480, modified: 1, hash: 'h', is_original: false, selected: true },
    ] }],
  }, SHOWN, () => {
    expect(onScreen(SHOWN_FILE)).toBe(true);
    fireEvent.click(screen.getByRole('button', { name: /^Trash Selected/ }));
    expect(leaks()).toEqual([]);
    confirmIn('Move to Trash');
  }, ['execute_cleanup', { items: [FILE], moveToTrash: true }]],
  ['leftovers', LeftoversView, {
    get_application_leftovers: [{
      app_name: NAME, app_id: NAME, is_app_installed: false, total_size_bytes: MiB, total_size_readable: '1 MB',
      items: [{ path: FILE, category: 'Configuration', size_bytes: MiB, size_readable: '1 MB', file_count: 1, is_selected: true }],
    }],
  }, SHOWN, () => {
    expect(onScreen(SHOWN_FILE)).toBe(true);
    fireEvent.click(screen.getAllByRole('checkbox')[0]);
    fireEvent.click(screen.getByRole('button', { name: /^Move to Trash/ }));
    expect(leaks()).toEqual([]);
    confirmIn('Move to Trash');
  }, ['execute_cleanup', { items: [FILE], moveToTrash: true }]],
  ['cache analyzer', CacheView, {
    scan_cleanup_candidates: {
      total_reclaimable_bytes: MiB, total_reclaimable_readable: '1 MB', safe_reclaimable_bytes: MiB, safe_reclaimable_readable: '1 MB',
      categories: [{
        id: 'thumbnails', title: 'Thumbnail Caches', description: 'About', default_selected: true, safety_level: 'Safe', total_bytes: MiB, total_readable: '1 MB',
        items: [{ id: NAME, name: NAME, path: FILE, size_bytes: MiB, size_readable: '1 MB', category_id: 'thumbnails', safety_level: 'Safe', description: 'd', is_selected: true, file_count: 1, last_modified: null }],
      }],
    },
  }, SHOWN, () => {
    expect(onScreen(SHOWN_FILE)).toBe(true);
    fireEvent.click(screen.getByRole('button', { name: /^Clean Selected/ }));
    expect(leaks()).toEqual([]);
    confirmIn('Clean Caches');
  }, ['execute_cleanup', { items: [FILE], moveToTrash: true }]],
  ['trash, with a percent-encoded original path', TrashView, {
    get_trash_items: {
      total_bytes: MiB, total_readable: '1 MB', file_count: 1,
      items: [{ id: NAME, name: NAME, original_path: '/home/u/HWX6%E2%80%AEexe.txt', trash_path: `/t/files/${NAME}`, size_bytes: MiB, size_readable: '1 MB', deletion_date: '2024-01-01T00:00:00', is_dir: false }],
    },
  }, SHOWN, () => {
    expect(onScreen(`/home/u/${SHOWN}`)).toBe(true);
    fireEvent.click(screen.getByRole('button', { name: 'Empty Trash' }));
    expect(within(dialog()).getByText(`${SHOWN} (1 MB)`).title).toBe(SHOWN);
    expect(leaks()).toEqual([]);
    fireEvent.click(within(dialog()).getByRole('button', { name: 'Cancel' }));
    fireEvent.click(screen.getByRole('button', { name: 'Restore' }));
  }, ['restore_trash_item', { trashId: NAME }]],
  ['applications', ApplicationsView, {
    get_installed_applications: [{
      name: NAME, exec: `/opt/${NAME}`, icon: null, desktop_file_path: `/usr/share/applications/${NAME}.desktop`, comment: null,
      categories: [], package_type: 'Native', version: null, estimated_size_bytes: null, estimated_size_readable: null, install_location: null,
    }],
  }, SHOWN, () => {
    fireEvent.click(within(rowOf(SHOWN)).getByTitle('Reveal .desktop Entry'));
  }, ['reveal_path', { path: `/usr/share/applications/${NAME}.desktop` }]],
  ['startup applications', StartupView, {
    get_startup_applications: [{
      id: 'x', name: NAME, exec: `/opt/${NAME}`, comment: null, file_path: `/home/u/.config/autostart/${NAME}.desktop`,
      source_type: 'User Autostart', is_enabled: true, is_editable: true,
    }],
  }, SHOWN, () => {
    expect(onScreen(`/opt/${SHOWN}`)).toBe(true);
    fireEvent.click(screen.getByRole('button', { name: 'Disable' }));
  }, ['toggle_startup_application', { filePath: `/home/u/.config/autostart/${NAME}.desktop`, enable: false }]],
  ['processes', ProcessesView, {
    get_processes: [{
      pid: 40, name: NAME, exe_path: `/opt/${NAME}`, cmdline: [`/opt/${NAME}`, `--open=${NAME}`], cpu_usage: 1, memory_bytes: MiB,
      memory_readable: '1 MB', memory_percent: 1, status: 'Running', user: '1000', run_time_secs: 10, parent_pid: 1,
    }],
  }, SHOWN, () => {
    fireEvent.click(rowOf(SHOWN));
    expect(onScreen(`Process Inspector: ${SHOWN}`)).toBe(true);
    expect(onScreen(`--open=${SHOWN}`)).toBe(true);
    fireEvent.click(screen.getAllByTitle('Terminate Process')[0]);
    expect(within(dialog()).getByText(/Are you sure/).textContent).toContain(`'${SHOWN}'`);
    expect(leaks()).toEqual([]);
    confirmIn('End Task');
  }, ['kill_process', { pid: 40, force: false }]],
  ['storage analyzer results', StorageView, {}, SHOWN, () => {
    expect(onScreen('[U+2067]dir[U+2069]')).toBe(true);
    fireEvent.click(within(rowOf(SHOWN)).getByTitle('Reveal in File Manager'));
  }, ['reveal_path', { path: FILE }], () => setAppState({ lastScanResult: SCAN })],
  ['treemap', TreemapView, {
    get_treemap_data: {
      name: 'home', path: '/home', value: 2 * MiB, is_dir: true, category: 'Folder', file_count: 2,
      children: [{ name: NAME, path: `/home/${NAME}`, value: 2 * MiB, is_dir: true, category: 'Folder', file_count: 1, children: [] }],
    },
  }, SHOWN, () => {
    const cell = document.querySelector('[data-testid="treemap-cell"]');
    fireEvent.mouseEnter(cell);
    fireEvent.click(cell);
    expect(screen.getByTestId('treemap-selection').textContent).toContain(`/home/${SHOWN}`);
    fireEvent.doubleClick(cell);
  }, ['get_treemap_data', { targetPath: `/home/${NAME}`, maxDepth: 3 }]],
];

beforeEach(() => {
  localStorage.clear();
  resetAppState();
  bridge.reset();
  invokeCommand.mockImplementation(bridge.invoke);
  for (const cmd of ['execute_cleanup']) bridge.on(cmd, CLEANED);
  for (const cmd of ['delete_file_safely', 'reveal_path', 'restore_trash_item', 'toggle_startup_application', 'kill_process']) bridge.on(cmd, null);
  vi.spyOn(console, 'warn').mockImplementation(() => {});
});

describe('names with reordering characters', () => {
  it.each(VIEWS)('%s shows them marked and sends them exact', async (_, View, answers, ready, act_, [cmd, args], before) => {
    for (const [name, answer] of Object.entries(answers)) bridge.on(name, answer);
    if (before) act(before);
    render(<View />);
    await screen.findAllByText(ready);
    expect(leaks()).toEqual([]);
    act_();
    expect(leaks()).toEqual([]);
    await waitFor(() => expect(bridge.argsOf(cmd)).toContainEqual(args));
  });

  it('the history lists a scanned path marked', () => {
    act(() => setAppState({ history: [{ id: '1', timestamp: 1700000000000, type: 'scan', summary: `Scanned 1 files in ${DIR}`, bytesReclaimed: 0 }] }));
    render(<HistoryView />);
    expect(onScreen(`Scanned 1 files in ${SHOWN_DIR}`)).toBe(true);
    expect(leaks()).toEqual([]);
  });

  it('a toast quoting a path shows it marked', () => {
    render(<ToastStack notifications={[{ id: '1', message: `Path does not exist: ${FILE}`, type: 'danger' }]} />);
    expect(screen.getByRole('status').textContent).toBe(`Path does not exist: ${SHOWN_FILE}`);
  });

  it('the report shows the scan names marked in its dialog', () => {
    render(<ExportReportDialog isOpen onClose={() => {}} lastScanResult={SCAN} />);
    expect(screen.getByRole('textbox', { name: 'Report' }).value).toContain(SHOWN);
    expect(leaks()).toEqual([]);
  });
});

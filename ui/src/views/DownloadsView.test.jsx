import { describe, it, expect, vi, beforeEach } from 'vitest';
import { configure, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { confirmation, emptyStates } from '../test/shown.js';

// Shared machines can be slow; waiting longer never makes a test pass wrongly.
configure({ asyncUtilTimeout: 5000 });

vi.mock('../lib/bridge.js', () => ({
  isInsideHost: true,
  invokeCommand: vi.fn(),
  listenToEvent: vi.fn(async () => () => {}),
}));

const { invokeCommand } = await import('../lib/bridge.js');
const { getAppState, resetAppState } = await import('../lib/store.js');
const { formatDate } = await import('../lib/format.js');
const { default: DownloadsView, passesFilter, downloadsFolder } = await import('./DownloadsView.jsx');

const MiB = 1024 * 1024;
const NOW = Math.floor(Date.now() / 1000);
const DAY = 86400;
const entry = (name, size, modified, category, isDir = false) => ({
  path: `/home/u/Downloads/${name}`, name, size, is_dir: isDir, modified, extension: null, category, mime_type: null,
});
const ENTRIES = [
  entry('movies', 4096, NOW - 2 * DAY, 'Folder', true),
  entry('exact.iso', 100 * MiB, NOW - 40 * DAY, 'Installers'),
  entry('almost.mkv', 100 * MiB - 1, NOW - DAY, 'Videos'),
  entry('undated.zip', 3 * MiB, null, 'Archives'),
  entry('paper.pdf', 2 * MiB, NOW - 31 * DAY, 'Documents'),
  entry('song.mp3', 1 * MiB, NOW - 5 * DAY, 'Audio'),
];

function answer(table) {
  invokeCommand.mockImplementation((cmd, args) => {
    const entry = table[cmd];
    if (entry === undefined) return Promise.reject(`Command ${cmd} not found`);
    return typeof entry === 'function' ? entry(args) : Promise.resolve(entry);
  });
}

// The home listing answers for a null path, the Downloads listing for its own.
const listing = (items = ENTRIES) => (args) => {
  if (args.path === null) return Promise.resolve({ current_path: '/home/u', parent_path: '/home', total_size: 0, items: [] });
  if (args.path === '/home/u/Downloads') return Promise.resolve({ current_path: args.path, parent_path: '/home/u', total_size: 0, items });
  return Promise.reject(`Directory '${args.path}' does not exist`);
};

const toasts = () => getAppState().notifications.map((n) => [n.message, n.type]);
const calls = (cmd) => invokeCommand.mock.calls.filter((c) => c[0] === cmd);
const shownNames = () => [...document.querySelectorAll('tbody .dl-name')].map((c) => c.textContent);
const sortHeadings = () => [...document.querySelectorAll('th.cv-sortable')].map((th) => th.textContent);
const bodyRows = () => [...document.querySelectorAll('tbody tr')].map((row) => row.textContent);
const headerBox = () => screen.getByRole('checkbox', { name: 'Select all shown downloads' });
const rowBox = (name) => screen.getByRole('checkbox', { name: `Select ${name}` });
const filter = (label) => fireEvent.click(screen.getByRole('button', { name: label }));

async function mount(extra = {}) {
  answer({ list_directory: listing(), ...extra });
  render(<DownloadsView />);
  await screen.findByText('exact.iso');
}

beforeEach(() => {
  localStorage.clear();
  resetAppState();
  invokeCommand.mockReset();
});

describe('passesFilter', () => {
  const at = (over) => ({ size: 0, modified: null, category: 'Other', ...over });
  it.each([
    ['large', at({ size: 104857600 }), true],
    ['large', at({ size: 104857599 }), false],
    ['old', at({ modified: NOW - 30 * DAY - 1 }), true],
    ['old', at({ modified: NOW - 30 * DAY }), false],
    ['old', at({ modified: null }), false],
    ['old', at({ modified: 0 }), false],
    ['installers', at({ category: 'Installers' }), true],
    ['archives', at({ category: 'Archives' }), true],
    ['documents', at({ category: 'Documents' }), true],
    ['documents', at({ category: 'Code' }), false],
    ['media', at({ category: 'Pictures' }), true],
    ['media', at({ category: 'Media' }), true],
    ['media', at({ category: 'Folder' }), false],
    ['all', at({}), true],
  ])('%s: %j -> %s', (name, e, expected) => {
    expect(passesFilter(e, name, NOW)).toBe(expected);
  });

  it('joins the home directory and Downloads', () => {
    expect(downloadsFolder('/home/u')).toBe('/home/u/Downloads');
    expect(downloadsFolder('/home/u/')).toBe('/home/u/Downloads');
    expect(downloadsFolder('/')).toBe('/Downloads');
  });
});

describe('DownloadsView', () => {
  it('finds the home directory first, then lists its Downloads folder', async () => {
    await mount();
    expect(calls('list_directory').map((c) => c[1])).toEqual([{ path: null }, { path: '/home/u/Downloads' }]);
    expect(document.querySelector('.cv-head').textContent).toContain('Total Downloads: 206 MB (6 items)');
    // Largest first by default; "↓" marks the sort key.
    expect(shownNames()).toEqual(['exact.iso', 'almost.mkv', 'undated.zip', 'paper.pdf', 'song.mp3', 'movies']);
    expect(sortHeadings().filter((h) => h.endsWith('↓'))).toEqual(['Size ↓']);
    const cells = within(screen.getByText('paper.pdf').closest('tr')).getAllByRole('cell').map((c) => c.textContent);
    expect(cells.slice(1, 5)).toEqual(['paper.pdf', 'Documents', '2 MB', formatDate(NOW - 31 * DAY)]);
  });

  it('sorts by date newest first; pressing Size again keeps the largest first', async () => {
    await mount();
    fireEvent.click(screen.getByText('Date'));
    expect(sortHeadings().filter((h) => h.endsWith('↓'))).toEqual(['Date ↓']);
    expect(shownNames()).toEqual(['almost.mkv', 'movies', 'song.mp3', 'paper.pdf', 'exact.iso', 'undated.zip']);
    fireEvent.click(screen.getByText('Size'));
    fireEvent.click(screen.getByText('Size ↓'));
    expect(shownNames()[0]).toBe('exact.iso');
  });

  it.each([
    ['Large (> 100 MB)', ['exact.iso']],
    ['Old (> 30 Days)', ['exact.iso', 'paper.pdf']],
    ['Installers (.deb, .iso, .AppImage)', ['exact.iso']],
    ['Archives (.zip, .tar.gz)', ['undated.zip']],
    ['Documents (.pdf, .doc)', ['paper.pdf']],
    ['Media (Videos, Images)', ['almost.mkv', 'song.mp3']],
    ['All Downloads', ['exact.iso', 'almost.mkv', 'undated.zip', 'paper.pdf', 'song.mp3', 'movies']],
  ])('filter %s', async (label, expected) => {
    await mount();
    filter(label);
    expect(shownNames()).toEqual(expected);
    expect(screen.getByRole('button', { name: label }).className).toContain('btn-primary');
  });

  it('the header box acts on the shown rows only; Trash Selected counts every choice', async () => {
    await mount();
    fireEvent.click(rowBox('song.mp3'));
    filter('Old (> 30 Days)');
    expect(headerBox().checked).toBe(false);
    fireEvent.click(headerBox());
    expect(headerBox().checked).toBe(true);
    expect(rowBox('exact.iso').checked).toBe(true);
    expect(screen.getByRole('button', { name: /^Trash Selected/ }).textContent).toBe('Trash Selected (103 MB)');
    filter('All Downloads');
    expect(headerBox().checked).toBe(false);
    expect(['exact.iso', 'paper.pdf', 'song.mp3'].map((n) => rowBox(n).checked)).toEqual([true, true, true]);
    expect(rowBox('undated.zip').checked).toBe(false);
    expect(rowBox('paper.pdf').closest('tr').className).toBe('selected');
    filter('Old (> 30 Days)');
    fireEvent.click(headerBox());
    filter('All Downloads');
    expect(['exact.iso', 'paper.pdf', 'song.mp3'].map((n) => rowBox(n).checked)).toEqual([false, false, true]);
    filter('All Downloads');
    fireEvent.click(headerBox());
    expect(ENTRIES.map((e) => rowBox(e.name).checked).every(Boolean)).toBe(true);
    fireEvent.click(headerBox());
    expect(screen.getByRole('button', { name: /^Trash Selected/ }).disabled).toBe(true);
  });

  it('moves the chosen entries to the trash after confirming, then reloads', async () => {
    await mount({
      execute_cleanup: { success: false, freed_bytes: 3 * MiB, freed_readable: '3 MB', items_removed_count: 2, errors: ['x'] },
    });
    fireEvent.click(rowBox('undated.zip'));
    fireEvent.click(rowBox('paper.pdf'));
    fireEvent.click(rowBox('song.mp3'));
    fireEvent.click(screen.getByRole('button', { name: 'Trash Selected (6 MB)' }));
    const dialog = screen.getByRole('dialog', { name: 'Move Selected Downloads to Trash' });
    expect(confirmation(dialog).message).toBe('Are you sure you want to move 3 downloaded file(s) totaling 6 MB to the Trash?');
    fireEvent.click(within(dialog).getByRole('button', { name: 'Move to Trash' }));
    await waitFor(() => expect(screen.queryByRole('dialog')).toBeNull());
    expect(calls('execute_cleanup')[0][1]).toEqual({
      items: ['/home/u/Downloads/undated.zip', '/home/u/Downloads/paper.pdf', '/home/u/Downloads/song.mp3'],
      moveToTrash: true,
    });
    expect(toasts()).toEqual([
      ['Cleaned 2 download item(s) (3 MB freed)', 'success'],
      ['1 item could not be moved to Trash', 'warning'],
    ]);
    expect(getAppState().history[0]).toMatchObject({ type: 'cleanup', summary: 'Cleaned 2 download items', bytesReclaimed: 3 * MiB });
    await waitFor(() => expect(calls('list_directory')).toHaveLength(4));
    await screen.findByText('exact.iso');
    expect(rowBox('paper.pdf').checked).toBe(false);
  });

  it('a failed cleanup keeps the dialog open; reveal failures show the text alone', async () => {
    await mount({
      execute_cleanup: () => Promise.reject('worker died'),
      reveal_path: () => Promise.reject('Failed to reveal directory: nope'),
    });
    fireEvent.click(within(screen.getByText('song.mp3').closest('tr')).getByTitle('Reveal in File Manager'));
    expect(invokeCommand).toHaveBeenLastCalledWith('reveal_path', { path: '/home/u/Downloads/song.mp3' });
    fireEvent.click(rowBox('song.mp3'));
    fireEvent.click(screen.getByRole('button', { name: /^Trash Selected/ }));
    fireEvent.click(within(screen.getByRole('dialog')).getByRole('button', { name: 'Move to Trash' }));
    await waitFor(() => expect(toasts()).toContainEqual(['Cleanup failed: worker died', 'danger']));
    expect(toasts()).toContainEqual(['Failed to reveal directory: nope', 'danger']);
    expect(confirmation(screen.getByRole('dialog', { name: 'Move Selected Downloads to Trash' })).message).toContain(
      'move 1 downloaded file(s)',
    );
  });

  it('a missing Downloads folder: toast and the empty state of the current filter', async () => {
    answer({
      list_directory: (args) =>
        args.path === null
          ? Promise.resolve({ current_path: '/home/nobody', parent_path: '/home', total_size: 0, items: [] })
          : Promise.reject(`Directory '${args.path}' does not exist`),
    });
    render(<DownloadsView />);
    await waitFor(() =>
      expect(toasts()).toEqual([["Failed to scan Downloads: Directory '/home/nobody/Downloads' does not exist", 'danger']]));
    expect(emptyStates()).toEqual([['No Items in this Category', 'No downloaded files found matching this filter.']]);
    expect(shownNames()).toEqual([]);
  });

  it('a failed rescan keeps the list; the loading row shows meanwhile', async () => {
    await mount();
    let fail;
    answer({ list_directory: () => new Promise((_, no) => { fail = no; }) });
    fireEvent.click(screen.getByRole('button', { name: 'Rescan Downloads' }));
    expect(bodyRows()).toEqual(['Analyzing Downloads folder...']);
    expect(screen.getByRole('button', { name: 'Rescan Downloads' }).disabled).toBe(true);
    fail('Permission denied or read error: EACCES');
    await screen.findByText('exact.iso');
    expect(shownNames()).toEqual(['exact.iso', 'almost.mkv', 'undated.zip', 'paper.pdf', 'song.mp3', 'movies']);
    expect(toasts()).toEqual([['Failed to scan Downloads: Permission denied or read error: EACCES', 'danger']]);
  });
});

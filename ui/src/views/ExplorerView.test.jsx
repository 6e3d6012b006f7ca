import { describe, it, expect, vi, beforeEach } from 'vitest';
import { act, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import ExplorerView from './ExplorerView.jsx';
import { breadcrumbs, nextSort, visibleEntries } from './ExplorerView.sort.js';
import { invokeCommand } from '../lib/bridge.js';
import { getAppState, resetAppState } from '../lib/store.js';
import { createFakeBridge } from '../test/fakeBridge.js';
import { confirmation } from '../test/shown.js';

vi.mock('../lib/bridge.js', () => ({ invokeCommand: vi.fn() }));

const bridge = createFakeBridge();
const toasts = () => getAppState().notifications.map((t) => [t.type, t.message]);

const item = (name, isDir, size, modified, category = isDir ? 'Folder' : 'Other') => ({
  path: `/home/u/${name}`, name, size, is_dir: isDir, modified, extension: null, category, mime_type: null,
});
const ITEMS = [
  item('docs', true, 4096, 1700000000),
  item('Music', true, 4096, 1600000000),
  item('zeta.iso', false, 5000, 1650000000, 'Archives'),
  item('Beta.png', false, 3000, 1710000000, 'Pictures'),
  item('alpha.txt', false, 100, null, 'Documents'),
];
const listing = (path, items = ITEMS, parent = '/home') => ({ current_path: path, parent_path: parent, total_size: 0, items });

describe('explorer order', () => {
  const names = (key, ascending, filter = '') => visibleEntries(ITEMS, filter, key, ascending).map((e) => e.name);
  it.each([
    ['size', false, '', ['docs', 'Music', 'zeta.iso', 'Beta.png', 'alpha.txt']],
    ['size', true, '', ['docs', 'Music', 'alpha.txt', 'Beta.png', 'zeta.iso']],
    ['name', true, '', ['docs', 'Music', 'alpha.txt', 'Beta.png', 'zeta.iso']],
    ['name', false, '', ['Music', 'docs', 'zeta.iso', 'Beta.png', 'alpha.txt']],
    ['date', false, '', ['docs', 'Music', 'Beta.png', 'zeta.iso', 'alpha.txt']],
    ['date', true, '', ['Music', 'docs', 'alpha.txt', 'zeta.iso', 'Beta.png']],
    ['size', false, 'A', ['zeta.iso', 'Beta.png', 'alpha.txt']],
    ['name', true, 'MUS', ['Music']],
    ['name', true, 'nothing', []],
  ])('%s ascending=%s filter %j', (key, ascending, filter, expected) => {
    expect(names(key, ascending, filter)).toEqual(expected);
  });

  // The numeric order against a plain stable comparator sort, on entries with many equal keys,
  // directories among them, and keys that only read as numbers or not at all.
  const WHOLE = [0, -0, 1, 2, 4096, 2 ** 40, '7', null, undefined, 'x', -3, 65536, 65537, 1765000000];
  const ANY = [...WHOLE, 2 ** 53, 2 ** 64, 1.5, 1e-9, -2.5, -1e-300, 1e300];
  it.each([
    ['size', false, 'whole numbers', WHOLE],
    ['size', true, 'whole numbers', WHOLE],
    ['date', false, 'whole numbers', WHOLE],
    ['date', true, 'whole numbers', WHOLE],
    ['size', false, 'any numbers', ANY],
    ['size', true, 'any numbers', ANY],
    ['date', false, 'any numbers', ANY],
    ['date', true, 'any numbers', ANY],
    // Enough entries to be ordered in several runs that are then merged.
    ['size', false, 'whole numbers', WHOLE, 100003],
    ['date', true, 'whole numbers', WHOLE, 100003],
  ])('by %s ascending=%s of %s: folders first, then the key, ties in listing order', (key, ascending, _, keys, count = 3000) => {
    let seed = 11;
    const next = () => (seed = (seed * 1103515245 + 12345) % 2147483648);
    const many = Array.from({ length: count }, (_, i) => ({
      name: `e${i}`,
      is_dir: next() % 5 === 0,
      size: keys[next() % keys.length],
      modified: next() % 4 === 0 ? keys[next() % keys.length] : 1700000000 + (next() % 50),
    }));
    const read = (e) => {
      const n = Number(key === 'size' ? e.size : e.modified);
      const raw = key === 'size' ? e.size : e.modified;
      return raw !== null && raw !== undefined && raw !== '' && Number.isFinite(n) ? n : 0;
    };
    const expected = [...many].sort((a, b) => {
      if (a.is_dir !== b.is_dir) return a.is_dir ? -1 : 1;
      return (ascending ? 1 : -1) * (read(a) - read(b));
    });
    expect(visibleEntries(many, '', key, ascending).map((e) => e.name)).toEqual(expected.map((e) => e.name));
    expect(visibleEntries(many, '3', key, ascending).map((e) => e.name)).toEqual(
      expected.filter((e) => e.name.includes('3')).map((e) => e.name),
    );
  });

  it('skips entries that are not records', () => {
    expect(visibleEntries([null, 3, item('a', false, 1, 1)], '', 'name', true)).toHaveLength(1);
  });

  it.each([
    [{ key: 'size', ascending: false }, 'name', { key: 'name', ascending: true }],
    [{ key: 'name', ascending: true }, 'name', { key: 'name', ascending: false }],
    [{ key: 'name', ascending: false }, 'size', { key: 'size', ascending: false }],
    [{ key: 'size', ascending: false }, 'size', { key: 'size', ascending: true }],
    [{ key: 'name', ascending: true }, 'date', { key: 'date', ascending: false }],
    [{ key: 'date', ascending: false }, 'date', { key: 'date', ascending: true }],
  ])('from %j a click on %s gives %j', (from, clicked, to) => {
    expect(nextSort(from, clicked)).toEqual(to);
  });

  it.each([
    ['/', ['/']],
    ['/home/u/', ['/', '/home', '/home/u']],
    ['/home//u', ['/', '/home', '/home/u']],
    ['docs', ['docs']],
    ['', []],
    [null, []],
  ])('crumbs of %j', (path, paths) => {
    expect(breadcrumbs(path).map((c) => c.path)).toEqual(paths);
  });
});

describe('ExplorerView', () => {
  beforeEach(() => {
    localStorage.clear();
    resetAppState();
    bridge.reset();
    invokeCommand.mockImplementation(bridge.invoke);
    bridge.on('list_directory', ({ path }) => listing(path, ITEMS, path === '/' ? null : '/'));
  });

  const rowNames = () =>
    screen.getAllByRole('row').slice(1).map((row) => within(row).getAllByRole('cell')[0].textContent);
  const pathBox = () => screen.getByRole('textbox', { name: 'Path' });
  // The sortable column headings as shown, the arrow marking the sorted one.
  const sortButtons = () => [...document.querySelectorAll('.fx-sort')].map((b) => b.textContent);

  it('lists /home on mount, largest first with folders first', async () => {
    render(<ExplorerView />);
    await screen.findByText('zeta.iso');
    expect(bridge.argsOf('list_directory')).toEqual([{ path: '/home' }]);
    expect(rowNames()).toEqual(['docs', 'Music', 'zeta.iso', 'Beta.png', 'alpha.txt']);
    expect(sortButtons()).toEqual(['Name', 'Size ↓', 'Modified']);
    const alpha = screen.getByText('alpha.txt').closest('tr');
    expect(within(alpha).getAllByRole('cell').map((c) => c.textContent).slice(1, 4)).toEqual(['Documents', '100 B', '—']);
    const docs = screen.getByText('docs').closest('tr');
    expect(within(docs).getAllByRole('cell')[2].textContent).toBe('—');
  });

  it('"Name" twice sorts Z to A with folders still first; Modified starts newest first', async () => {
    render(<ExplorerView />);
    await screen.findByText('zeta.iso');
    fireEvent.click(screen.getByRole('button', { name: 'Size ↓' }));
    expect(sortButtons()).toEqual(['Name', 'Size ↑', 'Modified']);
    fireEvent.click(screen.getByRole('button', { name: 'Name' }));
    expect(sortButtons()).toEqual(['Name ↑', 'Size', 'Modified']);
    fireEvent.click(screen.getByRole('button', { name: 'Name ↑' }));
    expect(sortButtons()).toEqual(['Name ↓', 'Size', 'Modified']);
    expect(rowNames()).toEqual(['Music', 'docs', 'zeta.iso', 'Beta.png', 'alpha.txt']);
    fireEvent.click(screen.getByRole('button', { name: 'Modified' }));
    expect(rowNames()).toEqual(['docs', 'Music', 'Beta.png', 'zeta.iso', 'alpha.txt']);
  });

  it('a filter with no match shows "This folder is empty."', async () => {
    render(<ExplorerView />);
    await screen.findByText('zeta.iso');
    fireEvent.change(screen.getByPlaceholderText('Filter items...'), { target: { value: 'ALPHA' } });
    expect(rowNames()).toEqual(['alpha.txt']);
    fireEvent.change(screen.getByPlaceholderText('Filter items...'), { target: { value: 'qqq' } });
    expect(rowNames()).toEqual(['This folder is empty.']);
  });

  it('at "/" the parent button is disabled; elsewhere it lists the parent', async () => {
    render(<ExplorerView />);
    await screen.findByText('zeta.iso');
    const parent = screen.getByRole('button', { name: '↑ Parent' });
    expect(parent.disabled).toBe(false);
    fireEvent.click(parent);
    await waitFor(() => expect(pathBox().value).toBe('/'));
    expect(bridge.argsOf('list_directory').at(-1)).toEqual({ path: '/' });
    expect(screen.getByRole('button', { name: '↑ Parent' }).disabled).toBe(true);
  });

  it('Enter and refresh list the typed path; a directory click and a crumb list theirs', async () => {
    render(<ExplorerView />);
    await screen.findByText('zeta.iso');
    fireEvent.change(pathBox(), { target: { value: '/var/tmp' } });
    fireEvent.click(screen.getByRole('button', { name: 'Refresh' }));
    await waitFor(() => expect(bridge.argsOf('list_directory').at(-1)).toEqual({ path: '/var/tmp' }));
    await screen.findByText('zeta.iso');
    fireEvent.change(pathBox(), { target: { value: '/srv' } });
    fireEvent.keyDown(pathBox(), { key: 'Enter' });
    await waitFor(() => expect(pathBox().value).toBe('/srv'));
    fireEvent.click(await screen.findByText('docs'));
    await waitFor(() => expect(pathBox().value).toBe('/home/u/docs'));
    const crumbs = screen.getByRole('navigation', { name: 'Breadcrumbs' });
    fireEvent.click(within(crumbs).getByRole('button', { name: 'home' }));
    await waitFor(() => expect(pathBox().value).toBe('/home'));
    expect(within(crumbs).getByRole('button', { name: 'home' }).disabled).toBe(true);
  });

  it('a refused listing keeps the previous one and the typed text', async () => {
    render(<ExplorerView />);
    await screen.findByText('zeta.iso');
    bridge.fail('list_directory', "Directory '/nope' does not exist");
    fireEvent.change(pathBox(), { target: { value: '/nope' } });
    fireEvent.keyDown(pathBox(), { key: 'Enter' });
    await waitFor(() => expect(toasts()).toEqual([['danger', "Error reading directory: Directory '/nope' does not exist"]]));
    expect(pathBox().value).toBe('/nope');
    expect(rowNames()).toEqual(['docs', 'Music', 'zeta.iso', 'Beta.png', 'alpha.txt']);
  });

  it('an answer that is not a listing shows an empty folder', async () => {
    bridge.on('list_directory', []);
    render(<ExplorerView />);
    await screen.findByText('This folder is empty.');
    expect(rowNames()).toEqual(['This folder is empty.']);
    expect(screen.getByRole('button', { name: '↑ Parent' }).disabled).toBe(true);
  });

  it.each([
    ['answer', (held) => held.resolve(listing('/home'))],
    ['rejection', (held) => held.reject('Permission denied or read error: late')],
  ])('the latest request wins: an older %s arriving last is dropped', async (_kind, settle) => {
    bridge.hold('list_directory');
    render(<ExplorerView />);
    fireEvent.change(pathBox(), { target: { value: '/newer' } });
    fireEvent.keyDown(pathBox(), { key: 'Enter' });
    const [first, second] = bridge.waiting('list_directory');
    expect(rowNames()).toEqual(['Loading directory contents...']);
    await act(async () => second.resolve(listing('/newer', [item('new.txt', false, 1, 1)])));
    expect(rowNames()).toEqual(['new.txt']);
    await act(async () => settle(first));
    expect(pathBox().value).toBe('/newer');
    expect(rowNames()).toEqual(['new.txt']);
    expect(screen.queryByText('zeta.iso')).toBeNull();
    expect(toasts()).toEqual([]);
  });

  it('an older answer arriving first does not end the newer loading', async () => {
    bridge.hold('list_directory');
    render(<ExplorerView />);
    fireEvent.keyDown(pathBox(), { key: 'Enter' });
    const [first] = bridge.waiting('list_directory');
    await act(async () => first.resolve(listing('/home')));
    expect(rowNames()).toEqual(['Loading directory contents...']);
    expect(screen.getByRole('button', { name: 'Refresh' }).disabled).toBe(true);
  });

  it.each([
    ['open_file', 'a file name', (r) => fireEvent.click(within(r).getByText('alpha.txt')), 'Could not open item: Failed to open item: gone'],
    ['reveal_path', 'reveal', (r) => fireEvent.click(within(r).getByTitle('Reveal in OS File Manager')), 'Could not reveal path: Failed to reveal directory: gone'],
  ])('%s refused (%s) shows its toast', async (cmd, _what, act_, text) => {
    bridge.fail(cmd, text.slice(text.indexOf(': ') + 2));
    render(<ExplorerView />);
    const row = (await screen.findByText('alpha.txt')).closest('tr');
    act_(row);
    await waitFor(() => expect(toasts()).toEqual([['danger', text]]));
    expect(bridge.argsOf(cmd)).toEqual([{ path: '/home/u/alpha.txt' }]);
  });

  it.each([
    ['written', () => Promise.resolve(), [['info', 'Path copied to clipboard']]],
    ['refused', () => Promise.reject(new Error('denied')), [['danger', 'Could not copy the path to the clipboard']]],
  ])('copy path %s', async (_name, writeText, expected) => {
    const spy = vi.fn(writeText);
    Object.defineProperty(navigator, 'clipboard', { value: { writeText: spy }, configurable: true });
    render(<ExplorerView />);
    const row = (await screen.findByText('zeta.iso')).closest('tr');
    fireEvent.click(within(row).getByTitle('Copy Path'));
    await waitFor(() => expect(toasts()).toEqual(expected));
    expect(spy).toHaveBeenCalledWith('/home/u/zeta.iso');
  });

  it('moving to the trash asks first, sends permanent false and lists again', async () => {
    bridge.on('delete_file_safely', null);
    render(<ExplorerView />);
    const row = (await screen.findByText('zeta.iso')).closest('tr');
    fireEvent.click(within(row).getByTitle('Move to Trash'));
    const dialog = screen.getByRole('dialog', { name: 'Move Item to Trash' });
    expect(confirmation(dialog)).toEqual({
      title: 'Move Item to Trash', message: 'Are you sure you want to move to Trash this item?', items: ['/home/u/zeta.iso'],
    });
    expect(within(dialog).queryByText(/permanently delete/)).toBeNull();
    fireEvent.click(within(dialog).getByRole('button', { name: 'Cancel' }));
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(bridge.argsOf('delete_file_safely')).toEqual([]);

    fireEvent.click(within(row).getByTitle('Move to Trash'));
    const confirm = within(screen.getByRole('dialog')).getByRole('button', { name: 'Move to Trash' });
    fireEvent.click(confirm);
    fireEvent.click(confirm);
    await waitFor(() => expect(toasts()).toEqual([['success', 'Item moved to Trash']]));
    expect(bridge.argsOf('delete_file_safely')).toEqual([{ path: '/home/u/zeta.iso', permanent: false }]);
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(bridge.argsOf('list_directory')).toEqual([{ path: '/home' }, { path: '/home' }]);
  });

  it('a refused removal closes the dialog with its toast', async () => {
    bridge.fail('delete_file_safely', 'Path does not exist: /home/u/zeta.iso');
    render(<ExplorerView />);
    const row = (await screen.findByText('zeta.iso')).closest('tr');
    fireEvent.click(within(row).getByTitle('Move to Trash'));
    fireEvent.click(within(screen.getByRole('dialog')).getByRole('button', { name: 'Move to Trash' }));
    await waitFor(() => expect(toasts()).toEqual([['danger', 'Operation failed: Path does not exist: /home/u/zeta.iso']]));
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(bridge.argsOf('list_directory')).toHaveLength(1);
  });
});

describe('ExplorerView with a folder of 200,000 entries', () => {
  const COUNT = 200000;
  const name = (i) => `file${String(i).padStart(6, '0')}.dat`;
  // Sizes grow with the number, so the largest-first order is the reverse of the name order.
  const HUGE = Array.from({ length: COUNT }, (_, i) => item(name(i), false, i + 1, 1600000000 + i));

  beforeEach(() => {
    localStorage.clear();
    resetAppState();
    bridge.reset();
    invokeCommand.mockImplementation(bridge.invoke);
    bridge.on('list_directory', ({ path }) => listing(path, HUGE));
  });

  const shownNames = () =>
    screen.getAllByRole('row').slice(1).map((row) => within(row).getAllByRole('cell')[0].textContent);
  const spacerHeights = (scroller) =>
    [...scroller.querySelectorAll('.virtual-spacer td')].map((td) => parseFloat(td.style.height));
  const renderInPage = () => {
    // The page scrolls in the shell's content area; the list follows its scroll offset.
    const { container } = render(
      <div className="content-scroll">
        <ExplorerView />
      </div>,
    );
    return container.querySelector('.content-scroll');
  };
  // The test's DOM has no layout: the scrolling area is given the sizes a window would report.
  const scrollTo = (scroller, top) => {
    Object.defineProperty(scroller, 'clientHeight', { value: 1000, configurable: true });
    Object.defineProperty(scroller, 'scrollHeight', { value: COUNT * 41, configurable: true });
    Object.defineProperty(scroller, 'scrollTop', { value: Math.min(top, COUNT * 41 - 1000), configurable: true });
    fireEvent.scroll(scroller);
  };

  it('draws a window of rows, holds the space of the others, and follows the scroll', async () => {
    const scroller = renderInPage();
    await screen.findByText(name(COUNT - 1));
    const first = shownNames();
    expect(first.length).toBeGreaterThan(10);
    expect(first.length).toBeLessThan(100);
    expect(first.slice(0, 3)).toEqual([name(COUNT - 1), name(COUNT - 2), name(COUNT - 3)]);
    // Nothing is drawn above the first row; the rows after the window keep their height.
    const [after] = spacerHeights(scroller);
    expect(after).toBe((COUNT - first.length) * 41);

    // Half-way down: the rows there are drawn, with space held above and below.
    scrollTo(scroller, 100000 * 41);
    await waitFor(() => expect(shownNames()).toContain(name(COUNT - 1 - 100000)));
    expect(shownNames()).not.toContain(name(COUNT - 1));
    expect(shownNames().length).toBeLessThan(100);
    expect(spacerHeights(scroller)).toHaveLength(2);

    // The end of the list: its last entry, the smallest, is drawn.
    scrollTo(scroller, COUNT * 41);
    await waitFor(() => expect(shownNames().at(-1)).toBe(name(0)));
  });

  it('reads as loading until the new listing is ordered, between frames', async () => {
    const scroller = renderInPage();
    await waitFor(() => expect(scroller.querySelector('.fx-crumb-current')).not.toBeNull());
    screen.getByText('Loading directory contents...');
    expect(scroller.querySelector('tr[data-index]')).toBeNull();
    await screen.findByText(name(COUNT - 1));
    expect(screen.queryByText('Loading directory contents...')).toBeNull();
  });

  it('sort and filter reach every entry, not only the drawn ones', async () => {
    renderInPage();
    await screen.findByText(name(COUNT - 1));
    fireEvent.click(screen.getByRole('button', { name: 'Name' }));
    expect(shownNames().slice(0, 2)).toEqual([name(0), name(1)]);
    fireEvent.click(screen.getByRole('button', { name: 'Name ↑' }));
    expect(shownNames()[0]).toBe(name(COUNT - 1));
    fireEvent.change(screen.getByPlaceholderText('Filter items...'), { target: { value: '123456' } });
    expect(shownNames()).toEqual([name(123456)]);
    const row = screen.getByText(name(123456)).closest('tr');
    expect(within(row).getAllByRole('cell').map((c) => c.textContent).slice(1, 3)).toEqual(['Other', '120.6 KB']);
  });
});

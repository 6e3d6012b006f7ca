import { describe, it, expect, vi, beforeEach } from 'vitest';
import { act, fireEvent, render, screen, within } from '@testing-library/react';

vi.mock('../lib/bridge.js', () => ({
  isInsideHost: true,
  invokeCommand: vi.fn(),
  listenToEvent: vi.fn(async () => () => {}),
}));

const { invokeCommand } = await import('../lib/bridge.js');
const { getAppState, resetAppState } = await import('../lib/store.js');
const { default: TreemapView } = await import('./TreemapView.jsx');
const { default: TreemapChart } = await import('./TreemapView.chart.jsx');
const { breadcrumbs, cellLabel, layoutTreemap, paletteColor, parentPath } = await import('./TreemapView.layout.js');

const node = (name, value, extra = {}) => ({
  name,
  path: `/home/${name}`,
  value,
  is_dir: true,
  category: 'Folder',
  file_count: 1,
  children: [],
  ...extra,
});

describe('layoutTreemap', () => {
  const widths = (cells) => cells.map((c) => c.width);

  it.each([
    ['equal shares', [50, 50], [500, 500]],
    ['shares in order', [600, 300, 100], [600, 300, 100]],
    ['a tiny share still gets one unit', [1_000_000, 1], [999.999000001, 1]],
    ['zero-valued middle child', [700, 0, 300], [700, 1, 300]],
    ['missing value counts 0', [400, undefined, 600], [400, 1, 600]],
    ['single child takes everything', [42], [1000]],
  ])('%s', (_, values, expected) => {
    const root = node('root', 0, { children: values.map((v, i) => node(`c${i}`, v)) });
    const cells = layoutTreemap(root, 0, 0, 1000, 600);
    expect(cells).toHaveLength(values.length);
    widths(cells).forEach((w, i) => expect(w).toBeCloseTo(expected[i], 6));
    for (const cell of cells) {
      expect(cell.width).toBeGreaterThanOrEqual(1);
      expect(cell.height).toBe(600);
      expect(cell.y).toBe(0);
    }
  });

  it('places slices side by side and lets the last one end at the right edge', () => {
    const values = [333, 333, 334, 7, 3];
    const root = node('root', 0, { children: values.map((v, i) => node(`c${i}`, v)) });
    const cells = layoutTreemap(root, 10, 20, 1000, 600);
    let x = 10;
    for (const cell of cells) {
      expect(cell.x).toBeCloseTo(x, 9);
      x += cell.width;
    }
    const last = cells[cells.length - 1];
    expect(last.x + last.width).toBeCloseTo(1010, 9);
  });

  it.each([
    ['no node', null, 1000, 600, 0],
    ['zero width', node('r', 1, { children: [node('a', 1)] }), 0, 600, 0],
    ['negative height', node('r', 1, { children: [node('a', 1)] }), 1000, -5, 0],
    ['children all zero', node('r', 0, { children: [node('a', 0), node('b', 0)] }), 1000, 600, 0],
    ['no children: the node fills the canvas', node('r', 5), 1000, 600, 1],
    ['children missing: the node fills the canvas', node('r', 5, { children: undefined }), 1000, 600, 1],
    ['an answer of the wrong shape', [], 1000, 600, 0],
  ])('%s', (_, root, w, h, count) => {
    const cells = layoutTreemap(root, 0, 0, w, h);
    expect(cells).toHaveLength(count);
    if (count === 1) expect(cells[0]).toMatchObject({ x: 0, y: 0, width: 1000, height: 600, name: 'r' });
  });

  it('copies the node fields into each cell', () => {
    const child = node('a', 10, { is_dir: false, category: 'Videos', file_count: 3 });
    const [cell] = layoutTreemap(node('r', 10, { children: [child] }), 0, 0, 1000, 600);
    expect(cell).toMatchObject({ name: 'a', path: '/home/a', value: 10, is_dir: false, category: 'Videos', file_count: 3 });
  });
});

describe('treemap helpers', () => {
  it.each([
    ['thirty characters in 180 units', 'abcdefghijklmnopqrstuvwxyz0123', 180, 'abcdefghijklmnopqrs…'],
    ['a name that fits', 'short', 180, 'short'],
    ['exactly the limit', 'abcdefghij', 90, 'abcdefghij'],
    ['cut by characters, not UTF-16 units', '😀😀😀😀😀😀😀😀😀😀😀', 90, '😀😀😀😀😀😀😀😀😀…'],
  ])('label: %s', (_, name, width, expected) => {
    expect(cellLabel(name, width)).toBe(expected);
  });

  it.each([
    ['/', [['Root', '/']]],
    ['/home', [['Root', '/'], ['home', '/home']]],
    ['/home/u/Videos/', [['Root', '/'], ['home', '/home'], ['u', '/home/u'], ['Videos', '/home/u/Videos']]],
  ])('breadcrumbs of %s', (path, expected) => {
    expect(breadcrumbs(path).map((c) => [c.label, c.path])).toEqual(expected);
  });

  it.each([
    ['/home/u', '/home'],
    ['/home', '/'],
    ['/', null],
  ])('parent of %s', (path, expected) => {
    expect(parentPath(path)).toBe(expected);
  });

  it.each([
    ['Folder', '#4f46e5'],
    ['Downloads', '#ec4899'],
    ['Installers', '#f97316'],
    ['Something else', '#475569'],
    [undefined, '#475569'],
    ['toString', '#475569'],
  ])('palette colour of %s', (category, colour) => {
    expect(paletteColor(category)).toBe(colour);
  });
});

describe('TreemapChart', () => {
  it('shows the empty panel when every child is zero', () => {
    const { container } = render(<TreemapChart rootNode={node('r', 0, { children: [node('a', 0)] })} height={300} />);
    expect(container.textContent).toBe('No treemap data available. Select a folder to scan.');
    expect(screen.queryAllByTestId('treemap-cell')).toHaveLength(0);
  });

  it('labels cells by their size and shows hover and selection details', () => {
    const root = node('r', 1000, {
      children: [node('big-folder', 900), { ...node('small.txt', 60, { is_dir: false, category: 'Documents' }) }, node('tiny', 40)],
    });
    const onDrillDown = vi.fn();
    const { container } = render(<TreemapChart rootNode={root} onDrillDown={onDrillDown} />);
    const texts = [...container.querySelectorAll('text')].map((t) => t.textContent);
    // 900 units: name and size; 60 units: nothing; the last child (40) neither.
    expect(texts).toEqual(['big-folder', '900 B']);

    const cells = screen.getAllByTestId('treemap-cell');
    fireEvent.mouseEnter(cells[1]);
    const tipLines = () => [...screen.getByRole('tooltip').children].map((line) => line.textContent);
    expect(tipLines()).toEqual(['small.txt', '60 B', 'Documents']);
    fireEvent.mouseEnter(cells[0]);
    expect(tipLines()).toEqual(['big-folder', '900 B', 'Folder', 'Double click to open']);
    fireEvent.mouseLeave(cells[0]);
    expect(screen.queryByRole('tooltip')).toBeNull();

    fireEvent.click(cells[1]);
    expect(within(screen.getByTestId('treemap-selection')).queryByText('Drill Down')).toBeNull();
    fireEvent.doubleClick(cells[1]);
    expect(onDrillDown).not.toHaveBeenCalled();

    fireEvent.click(cells[0]);
    fireEvent.click(within(screen.getByTestId('treemap-selection')).getByText('Drill Down'));
    expect(onDrillDown).toHaveBeenCalledWith(expect.objectContaining({ path: '/home/big-folder' }));
  });
});

function deferred() {
  let resolve;
  let reject;
  const promise = new Promise((ok, fail) => {
    resolve = ok;
    reject = fail;
  });
  return { promise, resolve, reject };
}

const HOME = node('home', 300, {
  path: '/home',
  children: [node('u', 200, { path: '/home/u' }), node('v', 100, { path: '/home/v' })],
});
const treeFor = (path) => ({ ...node(path.split('/').pop() || '/', 100, { path }), children: [node('x', 100, { path: `${path}/x` })] });

describe('TreemapView', () => {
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
    vi.spyOn(console, 'error').mockImplementation(() => {});
  });

  const answerLast = async (value) => {
    await act(async () => {
      pending[pending.length - 1].resolve(value);
    });
  };
  const crumbs = () => [...screen.getByRole('navigation', { name: 'Breadcrumbs' }).querySelectorAll('button')].map((b) => b.textContent);
  const button = (title) => screen.getByTitle(title);
  const loadingText = () => document.querySelector('.tm-loading')?.textContent ?? null;

  it('asks for /home at depth 3 on mount and walks down, back, forward and up', async () => {
    render(<TreemapView />);
    expect(pending.map((p) => [p.name, p.args])).toEqual([['get_treemap_data', { targetPath: '/home', maxDepth: 3 }]]);
    expect(loadingText()).toBe('Generating Interactive Treemap...');
    expect(screen.queryAllByTestId('treemap-cell')).toHaveLength(0);
    expect(button('Back').disabled).toBe(true);
    await answerLast(HOME);
    expect(crumbs()).toEqual(['Root', 'home']);

    fireEvent.doubleClick(screen.getAllByTestId('treemap-cell')[0]);
    expect(pending[1].args).toEqual({ targetPath: '/home/u', maxDepth: 3 });
    await answerLast(treeFor('/home/u'));
    expect(crumbs()).toEqual(['Root', 'home', 'u']);
    expect(button('Back').disabled).toBe(false);
    expect(button('Forward').disabled).toBe(true);

    fireEvent.click(button('Back'));
    expect(pending[2].args.targetPath).toBe('/home');
    await answerLast(HOME);
    expect(button('Forward').disabled).toBe(false);

    // A new navigation drops the forward entries.
    fireEvent.doubleClick(screen.getAllByTestId('treemap-cell')[1]);
    await answerLast(treeFor('/home/v'));
    expect(crumbs()).toEqual(['Root', 'home', 'v']);
    expect(button('Forward').disabled).toBe(true);

    fireEvent.click(button('Parent Directory'));
    await answerLast(HOME);
    fireEvent.click(button('Parent Directory'));
    expect(pending[pending.length - 1].args.targetPath).toBe('/');
    await answerLast(treeFor('/'));
    expect(crumbs()).toEqual(['Root']);
    expect(button('Parent Directory').disabled).toBe(true);
  });

  it('a crumb navigates to its path; the current crumb does nothing', async () => {
    render(<TreemapView />);
    await answerLast(HOME);
    fireEvent.click(screen.getByRole('button', { name: 'home' }));
    expect(pending).toHaveLength(1);
    fireEvent.click(screen.getByRole('button', { name: 'Root' }));
    expect(pending[1].args).toEqual({ targetPath: '/', maxDepth: 3 });
  });

  it('depth and reload ask again for the same path without touching the history', async () => {
    render(<TreemapView />);
    await answerLast(HOME);
    fireEvent.change(screen.getByRole('combobox'), { target: { value: '5' } });
    expect(pending[1].args).toEqual({ targetPath: '/home', maxDepth: 5 });
    await answerLast(HOME);
    fireEvent.click(screen.getByRole('button', { name: /Reload/ }));
    expect(pending[2].args).toEqual({ targetPath: '/home', maxDepth: 5 });
    await answerLast(HOME);
    expect(button('Back').disabled).toBe(true);
  });

  it('ignores an answer that arrives after a newer request', async () => {
    render(<TreemapView />);
    await answerLast(HOME);
    fireEvent.change(screen.getByRole('combobox'), { target: { value: '4' } });
    // The crumbs stay usable while a request runs.
    fireEvent.click(screen.getByRole('button', { name: 'Root' }));
    expect(pending.map((p) => p.args.targetPath)).toEqual(['/home', '/home', '/']);
    // The older (/home at depth 4) answers last and must not be drawn.
    await act(async () => pending[2].resolve(treeFor('/')));
    await act(async () => pending[1].resolve(HOME));
    const names = screen.getAllByTestId('treemap-cell').map((c) => c.getAttribute('data-name'));
    expect(names).toEqual(['x']);
    expect(crumbs()).toEqual(['Root']);
  });

  it('a stale failure is not reported and does not end the newer loading', async () => {
    render(<TreemapView />);
    await answerLast(HOME);
    fireEvent.change(screen.getByRole('combobox'), { target: { value: '4' } });
    fireEvent.click(screen.getByRole('button', { name: 'Root' }));
    await act(async () => pending[1].reject('Permission denied'));
    expect(getAppState().notifications).toEqual([]);
    expect(loadingText()).toBe('Generating Interactive Treemap...');
    await act(async () => pending[2].reject('No such directory'));
    expect(getAppState().notifications.map((n) => [n.message, n.type])).toEqual([
      ['Treemap error: No such directory', 'danger'],
    ]);
    // The previous data stays drawn.
    expect(screen.getAllByTestId('treemap-cell')).toHaveLength(2);
  });
});

// The treemap draws one level: the direct children of the node shown, as
// vertical slices side by side in the order the back end sends them (largest
// first). Grandchildren are never laid out; the depth choice only changes
// what the back end sums up.
import { asList, asNumber, asRecord } from '../lib/shape.js';

export const CANVAS_WIDTH = 1000;
export const CANVAS_HEIGHT = 600;

// Colours by the node's category; anything unknown is drawn as Other.
const treemapPalette = Object.freeze({
  Folder: '#4f46e5',
  Documents: '#3b82f6',
  Applications: '#8b5cf6',
  Downloads: '#ec4899',
  Media: '#10b981',
  Pictures: '#06b6d4',
  Videos: '#f59e0b',
  Audio: '#14b8a6',
  Archives: '#6366f1',
  Code: '#84cc16',
  Installers: '#f97316',
  System: '#64748b',
  Other: '#475569',
});

export function paletteColor(category) {
  return typeof category === 'string' && Object.prototype.hasOwnProperty.call(treemapPalette, category)
    ? treemapPalette[category]
    : treemapPalette.Other;
}

// Downloads, Audio and Installers have colours but no legend entry.
export const TREEMAP_LEGEND = Object.freeze([
  ['Folders', '#4f46e5'],
  ['Documents', '#3b82f6'],
  ['Applications', '#8b5cf6'],
  ['Media', '#10b981'],
  ['Pictures', '#06b6d4'],
  ['Videos', '#f59e0b'],
  ['Archives', '#6366f1'],
  ['Code', '#84cc16'],
  ['System', '#64748b'],
  ['Other', '#475569'],
]);

function cellOf(node, x, y, width, height) {
  return {
    name: node.name,
    path: node.path,
    value: node.value,
    is_dir: node.is_dir,
    category: node.category,
    file_count: node.file_count,
    children: node.children,
    x,
    y,
    width,
    height,
  };
}

// Returns the cells of `node` inside the rectangle (x, y, width, height).
// Every child gets a cell at least one unit wide, and the last one takes
// whatever width is left, so rounding never leaves a gap at the right edge.
export function layoutTreemap(node, x, y, width, height) {
  const root = asRecord(node);
  if (!root || !(width > 0) || !(height > 0)) return [];
  const children = asList(root.children).filter((c) => asRecord(c));
  if (children.length === 0) return [cellOf(root, x, y, width, height)];
  const total = children.reduce((sum, c) => sum + Math.max(0, asNumber(c.value)), 0);
  if (!(total > 0)) return [];
  const cells = [];
  let runningX = x;
  let remaining = width;
  children.forEach((child, i) => {
    const last = i === children.length - 1;
    const w = last ? remaining : (width * Math.max(0, asNumber(child.value))) / total;
    cells.push(cellOf(child, runningX, y, Math.max(1, w), Math.max(1, height)));
    runningX += w;
    remaining -= w;
  });
  return cells;
}

// The name drawn in a cell: cut by characters (code points, so a name is
// never split inside a surrogate pair) to what fits at about 9 units each.
export function cellLabel(name, width) {
  const chars = Array.from(typeof name === 'string' ? name : String(name ?? ''));
  const fit = Math.floor(width / 9);
  if (chars.length <= fit) return chars.join('');
  return `${chars.slice(0, Math.max(0, fit - 1)).join('')}…`;
}

export const showsName = (cell) => cell.width > 70 && cell.height > 35;
export const showsValue = (cell) => cell.width > 90 && cell.height > 55;

// "Root" stands for "/", then one crumb per path component.
export function breadcrumbs(path) {
  const parts = String(path ?? '').split('/').filter((p) => p !== '');
  const crumbs = [{ label: 'Root', path: '/' }];
  parts.forEach((part, i) => {
    crumbs.push({ label: part, path: `/${parts.slice(0, i + 1).join('/')}` });
  });
  return crumbs;
}

export function parentPath(path) {
  const parts = String(path ?? '').split('/').filter((p) => p !== '');
  if (parts.length === 0) return null;
  parts.pop();
  return parts.length === 0 ? '/' : `/${parts.join('/')}`;
}

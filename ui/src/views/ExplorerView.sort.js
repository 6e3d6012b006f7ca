// Order and crumbs of the file explorer, kept apart from the component so the
// rules can be checked on their own.
import { asNumber, asText } from '../lib/shape.js';

export const SORT_KEYS = ['name', 'size', 'date'];

// One collator for every comparison: localeCompare with no locale compares exactly as a default
// collator does, but sets one up per call, which a folder of 200,000 entries pays 3 million times.
const collator = new Intl.Collator();

// Entries whose name holds the filter (case ignored), directories before
// files whatever the direction, then by the key; equal keys keep the order of
// the listing (the sort is stable). Each entry's key is read once, before
// sorting, not at every comparison.
export function visibleEntries(items, filter, key, ascending) {
  const needle = asText(filter).toLowerCase();
  const kept = [];
  for (const item of items) {
    if (item === null || typeof item !== 'object') continue;
    if (needle !== '' && !asText(item.name).toLowerCase().includes(needle)) continue;
    kept.push(item);
  }
  const dirs = kept.map((item) => item.is_dir === true);
  const direction = ascending ? 1 : -1;
  let compareKeys;
  if (key === 'name') {
    const names = kept.map((item) => asText(item.name));
    compareKeys = (a, b) => collator.compare(names[a], names[b]);
  } else {
    const values = kept.map((item) => asNumber(key === 'size' ? item.size : item.modified));
    compareKeys = (a, b) => values[a] - values[b];
  }
  const order = kept.map((_, i) => i);
  order.sort((a, b) => {
    if (dirs[a] !== dirs[b]) return dirs[a] ? -1 : 1;
    return direction * compareKeys(a, b);
  });
  return order.map((i) => kept[i]);
}

// A click on a column header: the same key flips the direction; a new key
// starts ascending for names and descending (largest, newest) otherwise.
export function nextSort({ key, ascending }, clicked) {
  if (clicked === key) return { key, ascending: !ascending };
  return { key: clicked, ascending: clicked === 'name' };
}

// The crumbs of an absolute path: "/" and then one per component, each with
// the path up to it. Anything else is a single crumb of its own.
export function breadcrumbs(path) {
  const text = asText(path);
  if (text === '') return [];
  if (!text.startsWith('/')) return [{ label: text, path: text }];
  const crumbs = [{ label: '/', path: '/' }];
  let prefix = '';
  for (const part of text.split('/')) {
    if (part === '') continue;
    prefix += `/${part}`;
    crumbs.push({ label: part, path: prefix });
  }
  return crumbs;
}

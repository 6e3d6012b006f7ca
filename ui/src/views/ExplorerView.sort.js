// Order and crumbs of the file explorer, kept apart from the component so the
// rules can be checked on their own.
import { asNumber, asText } from '../lib/shape.js';

export const SORT_KEYS = ['name', 'size', 'date'];

function compareByKey(a, b, key) {
  if (key === 'name') return asText(a.name).localeCompare(asText(b.name));
  if (key === 'size') return asNumber(a.size) - asNumber(b.size);
  return asNumber(a.modified) - asNumber(b.modified);
}

// Entries whose name holds the filter (case ignored), directories before
// files whatever the direction, then by the key; equal keys keep the order of
// the listing (the sort is stable).
export function visibleEntries(items, filter, key, ascending) {
  const needle = asText(filter).toLowerCase();
  const kept = items.filter(
    (item) => item !== null && typeof item === 'object' && asText(item.name).toLowerCase().includes(needle),
  );
  return kept.sort((a, b) => {
    const dirA = a.is_dir === true;
    const dirB = b.is_dir === true;
    if (dirA !== dirB) return dirA ? -1 : 1;
    const order = compareByKey(a, b, key);
    return ascending ? order : -order;
  });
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

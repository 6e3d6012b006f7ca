// What the quick search offers: one entry per view, from the view table.
import { quickSearchEntries } from '../shell/viewTable.js';

export const QUICK_SEARCH_ENTRIES = quickSearchEntries();

// An entry matches when its title, category or keywords hold the query as
// typed (not trimmed), ignoring case; a blank query shows everything.
export function filterEntries(query, entries = QUICK_SEARCH_ENTRIES) {
  const text = typeof query === 'string' ? query : '';
  if (text.trim() === '') return entries;
  const needle = text.toLowerCase();
  return entries.filter(
    (e) =>
      e.title.toLowerCase().includes(needle) ||
      e.category.toLowerCase().includes(needle) ||
      e.keywords.toLowerCase().includes(needle),
  );
}

// Which downloads a filter keeps and in what order, kept apart from the component so the rules can
// be checked on their own.
import { asNumber } from '../lib/shape.js';

const LARGE_BYTES = 104857600; // 100 MiB
const OLD_SECONDS = 2592000; // 30 days of 86,400 s

const MEDIA = new Set(['Videos', 'Pictures', 'Audio', 'Media']);

// `nowSeconds` is taken each time the list is drawn.
export function passesFilter(entry, filter, nowSeconds) {
  switch (filter) {
    case 'large':
      return asNumber(entry.size) >= LARGE_BYTES;
    case 'old': {
      const modified = entry.modified;
      return typeof modified === 'number' && modified !== 0 && modified < nowSeconds - OLD_SECONDS;
    }
    case 'installers':
      return entry.category === 'Installers';
    case 'archives':
      return entry.category === 'Archives';
    case 'documents':
      return entry.category === 'Documents';
    case 'media':
      return MEDIA.has(entry.category);
    default:
      return true;
  }
}

// Largest or newest first; there is no ascending order.
export function shownEntries(entries, filter, sortKey, nowSeconds) {
  const shown = entries.filter((e) => passesFilter(e, filter, nowSeconds));
  const key = sortKey === 'date' ? (e) => asNumber(e.modified) : (e) => asNumber(e.size);
  return shown.sort((a, b) => key(b) - key(a));
}

export function downloadsFolder(home) {
  return `${home.replace(/\/+$/, '')}/Downloads`;
}

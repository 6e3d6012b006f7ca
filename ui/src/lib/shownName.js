// Names and paths come from the file system, desktop entries and the process
// table, and may hold the invisible characters that reorder text on screen
// (embeddings, overrides and isolates). One of them can make "HWX6\u202Eexe.txt"
// read as "HWX6txt.exe" and so fake a file's extension. Wherever the page shows
// such a text (lists, tooltips, dialogs, messages), each of them is written as
// a visible mark instead. What goes back to a command is always the exact
// text, never this one.
import { asText } from './shape.js';

const BIDI_CONTROLS = /[\u202A-\u202E\u2066-\u2069]/gu;

function mark(character) {
  const hex = character.codePointAt(0).toString(16).toUpperCase().padStart(4, '0');
  return `[U+${hex}]`;
}

// A text as the page shows it; anything that is not a text shows as
// `fallback`.
export function shownName(value, fallback = '') {
  return asText(value, fallback).replace(BIDI_CONTROLS, mark);
}

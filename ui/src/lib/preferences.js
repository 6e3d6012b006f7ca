// The four preferences of the settings view, and what they mean to the views
// that act on them: the storage analyzer starts from the saved depth and
// exclusions, and moves to the trash skip their confirmation when the user
// unticked it. Each view reads them when it needs them, so a saved change
// holds from the next action on, without a reload.
import { readStored } from './storage.js';

// Each preference is saved under its velmora_ key; the quorlin_ key is read
// only when the velmora_ one holds nothing, so a saved choice always wins.
export const PREFERENCES = {
  confirm: { key: 'velmora_confirm', fallback: 'quorlin_confirm', initial: 'true' },
  useTrash: { key: 'velmora_use_trash', fallback: 'quorlin_use_trash', initial: 'true' },
  excluded: { key: 'velmora_excluded', fallback: 'quorlin_excluded', initial: '/tmp, /proc, /sys, /dev, .git' },
  maxDepth: { key: 'velmora_max_depth', fallback: 'quorlin_max_depth', initial: '15' },
};

export const DEPTH_OPTIONS = [
  ['5', '5 Levels'],
  ['10', '10 Levels'],
  ['15', '15 Levels (Recommended)'],
  ['25', 'Unlimited (25+)'],
];

// An empty stored text counts as absent.
function readPreference({ key, fallback, initial }) {
  for (const name of [key, fallback]) {
    const text = readStored(name);
    if (typeof text === 'string' && text !== '') return text;
  }
  return initial;
}

export function readForm() {
  const depth = readPreference(PREFERENCES.maxDepth);
  return {
    confirm: readPreference(PREFERENCES.confirm) !== 'false',
    useTrash: readPreference(PREFERENCES.useTrash) !== 'false',
    excluded: readPreference(PREFERENCES.excluded),
    // A depth the choice cannot show would be saved back unseen.
    maxDepth: DEPTH_OPTIONS.some(([value]) => value === depth) ? depth : PREFERENCES.maxDepth.initial,
  };
}

// The storage analyzer's starting depth.
export function savedScanDepth() {
  return Number(readForm().maxDepth);
}

// The exclusions as the scan takes them: one path per comma-separated item,
// trimmed, empty items dropped.
function exclusionList(text) {
  return String(text ?? '')
    .split(',')
    .map((item) => item.trim())
    .filter((item) => item !== '');
}

export function savedExclusions() {
  return exclusionList(readForm().excluded);
}

// Only a move to the trash can be undone, so only it may go without asking:
// emptying the trash, deleting for good and ending a process always ask.
function trashMoveNeedsConfirmation() {
  return readForm().confirm;
}

// Opens the confirmation of a move to the trash, or moves at once when the
// user turned the confirmation off.
export function askBeforeTrashMove(ask, move) {
  if (trashMoveNeedsConfirmation()) ask();
  else move();
}

// The one store that components share. Updates are rare (user actions, toasts,
// scan progress at most every 100 ms), so every subscriber hears every update.
import { useSyncExternalStore } from 'react';
import { readStored, writeStored } from './storage.js';
import { nextId, reserveIds } from './ids.js';

export const THEME_KEY = 'quorlin_theme';
export const HISTORY_KEY = 'quorlin_history';
const HISTORY_LIMIT = 100;
const TOAST_MS = 4000;

const INITIAL_SCAN_PROGRESS = Object.freeze({
  current_path: '',
  files_scanned: 0,
  folders_scanned: 0,
  bytes_scanned: 0,
  progress_percent: null,
  phase: 'Ready',
  is_complete: false,
});

export function parseStoredTheme(text) {
  return text === 'light' || text === 'dark' ? text : 'dark';
}

function toActivityRecord(entry) {
  if (entry === null || typeof entry !== 'object' || Array.isArray(entry)) return null;
  const timestamp = Number(entry.timestamp);
  if (!Number.isFinite(timestamp)) return null;
  const bytes = Number(entry.bytesReclaimed);
  return {
    id: typeof entry.id === 'string' && entry.id !== '' ? entry.id : String(Math.floor(timestamp)),
    timestamp,
    type: entry.type === 'cleanup' ? 'cleanup' : 'scan',
    summary: typeof entry.summary === 'string' ? entry.summary : '',
    bytesReclaimed: Number.isFinite(bytes) && bytes > 0 ? bytes : 0,
  };
}

// A stored history that is not a JSON array of records (edited by hand, cut
// short, written by another version) gives the records that can be read.
export function parseStoredHistory(text) {
  if (typeof text !== 'string' || text === '') return [];
  let parsed;
  try {
    parsed = JSON.parse(text);
  } catch {
    return [];
  }
  if (!Array.isArray(parsed)) return [];
  return parsed.map(toActivityRecord).filter(Boolean).slice(0, HISTORY_LIMIT);
}

function createInitialState() {
  const history = parseStoredHistory(readStored(HISTORY_KEY));
  reserveIds(history.map((h) => h.id));
  return {
    activeTab: 'overview',
    theme: parseStoredTheme(readStored(THEME_KEY)),
    isScanning: false,
    isScanPaused: false,
    scanProgress: { ...INITIAL_SCAN_PROGRESS },
    lastScanResult: null,
    isSearchOpen: false,
    isExportOpen: false,
    confirmModal: null,
    notifications: [],
    history,
  };
}

// Set again only when it differs: every store update applies the theme (scan progress alone is ten
// a second), and a root attribute written anew can make the engine restyle the whole page.
function applyTheme(theme) {
  if (!theme || typeof document === 'undefined') return;
  const root = document.documentElement;
  if (root.getAttribute('data-theme') !== theme) root.setAttribute('data-theme', theme);
}

// eslint-disable-next-line import/no-mutable-exports
let appState = createInitialState();
applyTheme(appState.theme);

const subscribers = new Set();

export function getAppState() {
  return appState;
}

export function setAppState(update) {
  const next = typeof update === 'function' ? update(appState) : { ...appState, ...update };
  if (next === null || typeof next !== 'object') return;
  appState = next;
  if (appState.theme) {
    applyTheme(appState.theme);
    writeStored(THEME_KEY, appState.theme);
  }
  for (const fn of [...subscribers]) fn(appState);
}

export function subscribe(fn) {
  subscribers.add(fn);
  return () => subscribers.delete(fn);
}

export function useAppStore() {
  const state = useSyncExternalStore(subscribe, getAppState, getAppState);
  return { appState: state, setAppState };
}

export function recordHistory(type, summary, bytesReclaimed = 0) {
  const now = Date.now();
  const record = { id: nextId(now), timestamp: now, type, summary, bytesReclaimed };
  setAppState((s) => {
    const history = [record, ...s.history].slice(0, HISTORY_LIMIT);
    writeStored(HISTORY_KEY, JSON.stringify(history));
    return { ...s, history };
  });
  return record;
}

export function showToast(message, type = 'info') {
  const id = nextId();
  setAppState((s) => ({ ...s, notifications: [...s.notifications, { id, message, type }] }));
  setTimeout(() => {
    setAppState((s) => ({ ...s, notifications: s.notifications.filter((t) => t.id !== id) }));
  }, TOAST_MS);
  return id;
}

// For tests: start again from what local storage holds now.
export function resetAppState() {
  appState = createInitialState();
  applyTheme(appState.theme);
  for (const fn of [...subscribers]) fn(appState);
}

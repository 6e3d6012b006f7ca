// What the host tells the page about the run before the page can ask: the host marks the page
// (window.__VELMORA_DISK_FULL__) when the disk had no room for the page's data, so this run keeps
// it in memory only. Said once a run: a reload within it does not say it again.
import { showToast } from './store.js';

export const DISK_FULL_TEXT = 'Disk full: settings and history will not be kept until space is freed';
const SAID_KEY = 'velmora_disk_full_said';

export function showHostNotices({ win = window, toast = showToast } = {}) {
  if (!win.__VELMORA_DISK_FULL__) return false;
  try {
    if (win.sessionStorage.getItem(SAID_KEY)) return false;
    win.sessionStorage.setItem(SAID_KEY, '1');
  } catch {
    // No session storage: said on every load, which is still right.
  }
  toast(DISK_FULL_TEXT, 'info');
  return true;
}

import { useEffect, useRef } from 'react';
import { setAppState } from '../lib/store.js';

// Ctrl (or Cmd) + K toggles the quick search, + comma opens the settings,
// + R refreshes the shell's data instead of reloading the page; Escape closes
// the shell's own dialogs (not those a view holds itself).
function handleShortcut(event, onRescan) {
  const mod = event.ctrlKey || event.metaKey;
  const key = typeof event.key === 'string' ? event.key : '';
  if (mod && key.toLowerCase() === 'k') {
    event.preventDefault();
    setAppState((s) => ({ ...s, isSearchOpen: !s.isSearchOpen }));
    return true;
  }
  if (mod && key === ',') {
    event.preventDefault();
    setAppState({ activeTab: 'settings' });
    return true;
  }
  if (mod && key.toLowerCase() === 'r') {
    event.preventDefault();
    onRescan?.();
    return true;
  }
  if (key === 'Escape') {
    setAppState({ isSearchOpen: false, isExportOpen: false, confirmModal: null });
    return true;
  }
  return false;
}

export function useKeyboardShortcuts(onRescan) {
  const latest = useRef(onRescan);
  latest.current = onRescan;
  useEffect(() => {
    const onKeyDown = (event) => handleShortcut(event, latest.current);
    window.addEventListener('keydown', onKeyDown);
    return () => window.removeEventListener('keydown', onKeyDown);
  }, []);
}

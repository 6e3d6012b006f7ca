// The downloads view's data: the entries of the user's Downloads folder, one level deep, the
// filter and order shown, the entries chosen, and their move to the trash.
import { useCallback, useEffect, useMemo, useState } from 'react';
import { listDirectory } from '../lib/commands.js';
import { asList, asRecord, asText } from '../lib/shape.js';
import { allSelected, toggleGroup, toggleKey } from '../lib/selection.js';
import { useTrashCleanup } from '../lib/trashCleanup.js';
import { useLatestLoad } from '../lib/useLatestRequest.js';
import { reportCleanup, sumBytes } from './cleanupShared.jsx';
import { downloadsFolder, shownEntries } from './DownloadsView.rules.js';

export function useDownloads() {
  const [entries, setEntries] = useState([]);
  const [filter, setFilter] = useState('all');
  const [sortKey, setSortKey] = useState('size');
  const [selection, setSelection] = useState(() => new Set());
  const [loading, setLoading] = useState(false);
  const [confirmOpen, setConfirmOpen] = useState(false);
  const run = useLatestLoad(setLoading);
  const cleanToTrash = useTrashCleanup();

  // No command names the home directory: a listing without a path lists it
  // and reports where it is.
  const load = useCallback(() => {
    setSelection(new Set());
    run(
      () =>
        listDirectory(null).then((homeListing) => {
          const home = asText(asRecord(homeListing)?.current_path);
          if (!home) return null;
          return listDirectory(downloadsFolder(home));
        }),
      (listing) => setEntries(asList(asRecord(listing)?.items).map(asRecord).filter(Boolean)),
      'Failed to scan Downloads: ',
    );
  }, [run]);

  useEffect(() => {
    load();
  }, [load]);

  const nowSeconds = Math.floor(Date.now() / 1000);
  const shown = shownEntries(entries, filter, sortKey, nowSeconds);
  const shownPaths = shown.map((e) => e.path);
  const chosen = useMemo(() => entries.filter((e) => selection.has(e.path)), [entries, selection]);

  const clean = () =>
    cleanToTrash(
      chosen.map((e) => e.path),
      (answer) => {
        reportCleanup(answer, {
          toast: (count, freed) => `Cleaned ${count} download item(s) (${freed} freed)`,
          summary: (count) => `Cleaned ${count} download items`,
        });
        setConfirmOpen(false);
        load();
      },
      'Cleanup failed: ',
    );

  return {
    entries,
    loading,
    reload: load,
    filter,
    setFilter,
    sortKey,
    setSortKey,
    shown,
    selection,
    toggle: (path) => setSelection((s) => toggleKey(s, path)),
    // The header box: checked when every shown row is chosen; pressing it adds or removes the
    // shown rows only, never rows a filter hides.
    headerState: allSelected(selection, shownPaths) ? 'all' : 'none',
    toggleShown: () => setSelection((s) => toggleGroup(s, shownPaths)),
    chosen,
    chosenBytes: sumBytes(chosen, 'size'),
    totalBytes: sumBytes(entries, 'size'),
    confirmOpen,
    setConfirmOpen,
    clean,
  };
}

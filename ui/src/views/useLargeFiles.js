// The large-file finder's data: the largest files under the home folders above the minimum chosen,
// the files chosen for the trash, and their removal.
import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { getLargeFiles } from '../lib/commands.js';
import { showToast } from '../lib/store.js';
import { asList, asNumber, asRecord } from '../lib/shape.js';
import { useLatestLoad } from '../lib/useLatestRequest.js';
import { cleanupWarning, readCleanupAnswer } from '../lib/cleanupAnswer.js';
import { allSelected as everySelected, toggleKey } from '../lib/selection.js';
import { useTrashCleanup } from '../lib/trashCleanup.js';

export const LARGE_FILES_TARGET = '/home';
const MiB = 1048576;

export function useLargeFiles() {
  const [minMiB, setMinMiB] = useState(100);
  const [limit, setLimit] = useState(50);
  const [results, setResults] = useState([]);
  const [selection, setSelection] = useState(() => new Set());
  const [loading, setLoading] = useState(false);
  const [confirmOpen, setConfirmOpen] = useState(false);
  const removeToTrash = useTrashCleanup();
  const run = useLatestLoad(setLoading);

  const load = useCallback(
    (mib, rows) => {
      setSelection(new Set());
      run(
        () => getLargeFiles({ targetPath: LARGE_FILES_TARGET, minSizeBytes: mib * MiB, limit: rows }),
        (answer) => setResults(asList(answer).filter((item) => asRecord(item) !== null)),
        'Scan failed: ',
      );
    },
    [run],
  );

  useEffect(() => {
    load(minMiB, limit);
    // Every change of the minimum or the limit loads at once.
  }, [load, minMiB, limit]);

  // A removal may be answered after the user chose another minimum or limit (with no confirmation
  // asked the toolbar stays in reach): the list it reloads is the one chosen by then.
  const chosen = useRef({ minMiB, limit });
  chosen.current = { minMiB, limit };
  const reload = () => load(chosen.current.minMiB, chosen.current.limit);

  const selectedItems = useMemo(() => results.filter((item) => selection.has(item.path)), [results, selection]);
  const allSelected = everySelected(
    selection,
    results.map((item) => item.path),
  );

  const confirmRemoval = () =>
    removeToTrash(
      [...selection],
      (answer) => {
        const { removed, failed } = readCleanupAnswer(answer);
        if (removed > 0 || failed === 0) showToast(`Moved ${removed} items to Trash`, 'success');
        const warning = cleanupWarning(failed);
        if (warning) showToast(warning, 'warning');
        setConfirmOpen(false);
        reload();
      },
      'Failed to move files: ',
    );

  return {
    minMiB,
    setMinMiB,
    limit,
    setLimit,
    results,
    loading,
    reload,
    selection,
    toggle: (path) => setSelection((prev) => toggleKey(prev, path)),
    toggleAll: () => setSelection(allSelected ? new Set() : new Set(results.map((item) => item.path))),
    clearSelection: () => setSelection(new Set()),
    allSelected,
    selectedItems,
    selectedBytes: selectedItems.reduce((sum, item) => sum + asNumber(item.size), 0),
    confirmOpen,
    setConfirmOpen,
    confirmRemoval,
  };
}

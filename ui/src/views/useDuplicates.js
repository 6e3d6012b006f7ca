// The duplicate finder's data: the groups found under the home folders for the minimum size
// chosen, the paths chosen for the trash, and their removal.
import { useCallback, useEffect, useRef, useState } from 'react';
import { findDuplicates } from '../lib/commands.js';
import { recordHistory, showToast } from '../lib/store.js';
import { asList, asNumber, asRecord } from '../lib/shape.js';
import { useLatestLoad } from '../lib/useLatestRequest.js';
import { cleanupWarning, readCleanupAnswer } from '../lib/cleanupAnswer.js';
import { toggleKey } from '../lib/selection.js';
import { useTrashCleanup } from '../lib/trashCleanup.js';
import { preselect, selectedBytes } from './DuplicatesView.select.js';

const TARGET = '/home';
const KiB = 1024;

export function useDuplicates() {
  // The first scan uses 10 KiB, which none of the size filters shows as chosen.
  const [minKiB, setMinKiB] = useState(10);
  const [groups, setGroups] = useState([]);
  const [selection, setSelection] = useState(() => new Set());
  const [loading, setLoading] = useState(false);
  const [confirmOpen, setConfirmOpen] = useState(false);
  const removeToTrash = useTrashCleanup();
  const run = useLatestLoad(setLoading);

  const scan = useCallback(
    (kib) => {
      setSelection(new Set());
      run(
        () => findDuplicates({ targetPath: TARGET, minSizeBytes: kib * KiB }),
        (answer) => {
          const found = asList(answer).filter((group) => asRecord(group) !== null);
          setGroups(found);
          setSelection(preselect(found));
          if (found.length === 0) showToast('No duplicate files found in selected directory', 'info');
        },
        'Duplicate detection failed: ',
      );
    },
    [run],
  );

  useEffect(() => {
    scan(minKiB);
  }, [scan, minKiB]);

  // A removal may be answered after the user chose another minimum (with no confirmation asked the
  // toolbar stays in reach): the scan it starts is for the minimum chosen by then.
  const chosenKiB = useRef(minKiB);
  chosenKiB.current = minKiB;
  const rescan = () => scan(chosenKiB.current);

  const toggle = useCallback((path) => setSelection((prev) => toggleKey(prev, path)), []);

  const confirmRemoval = () =>
    removeToTrash(
      [...selection],
      (answer) => {
        const { removed, freedBytes, freedReadable, failed } = readCleanupAnswer(answer);
        // When every path failed there is nothing to report as done.
        if (removed > 0 || failed === 0) {
          showToast(`Cleaned ${removed} duplicate files (${freedReadable} freed)`, 'success');
          recordHistory('cleanup', `Removed ${removed} duplicate files`, freedBytes);
        }
        const warning = cleanupWarning(failed);
        if (warning) showToast(warning, 'warning');
        setConfirmOpen(false);
        rescan();
      },
      'Failed to clean duplicates: ',
    );

  return {
    minKiB,
    setMinKiB,
    groups,
    selection,
    setSelection,
    toggle,
    loading,
    rescan,
    confirmOpen,
    setConfirmOpen,
    confirmRemoval,
    selectedSize: selectedBytes(groups, selection),
    reclaimable: groups.reduce((sum, group) => sum + asNumber(group.reclaimable_size), 0),
  };
}

import { useCallback, useEffect, useState } from 'react';
import Icon from '../widgets/Icon.jsx';
import ConfirmDialog from '../widgets/ConfirmDialog.jsx';
import { askBeforeTrashMove } from '../lib/preferences.js';
import EmptyState from '../widgets/EmptyState.jsx';
import RevealButton from '../widgets/RevealButton.jsx';
import { findDuplicates } from '../lib/commands.js';
import { recordHistory, showToast } from '../lib/store.js';
import { formatBytes, formatDate } from '../lib/format.js';
import { asList, asNumber, asRecord, asText } from '../lib/shape.js';
import { useLatestLoad } from '../lib/useLatestRequest.js';
import { cleanupWarning, readCleanupAnswer } from '../lib/cleanupAnswer.js';
import { toggleKey } from '../lib/selection.js';
import { useTrashCleanup } from '../lib/trashCleanup.js';
import { useVirtualRows } from '../lib/virtualRows.js';
import { PRESETS, groupFiles, groupsLosingEveryCopy, preselect, selectedBytes } from './DuplicatesView.select.js';
import './LargeFilesView.css';
import './DuplicatesView.css';
import { shownName } from '../lib/shownName.js';

const TARGET = '/home';
const KiB = 1024;

// The first scan uses 10 KiB, which none of these shows as chosen.
export const SIZE_FILTERS = [
  { label: 'All Files', kib: 0 },
  { label: '> 1 MB', kib: 1024 },
  { label: '> 10 MB', kib: 10240 },
  { label: '> 50 MB', kib: 51200 },
];

// A group's height before it is measured, from its number of copies; the space between two groups
// is the one .dup-groups sets.
const groupHeight = (files) => 52 + files * 38;
const GROUP_GAP = 12;

function lossNote(groups) {
  return groups === 1
    ? 'Every copy of 1 group is selected: none of its files will remain outside the Trash.'
    : `Every copy of ${groups} groups is selected: none of their files will remain outside the Trash.`;
}

export default function DuplicatesView() {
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

  const toggle = (path) => setSelection((prev) => toggleKey(prev, path));

  // Only the groups near the visible part of the page are drawn; the selection, its presets and
  // totals cover every group.
  const estimateGroup = useCallback((index) => groupHeight(groupFiles(groups[index]).length), [groups]);
  const groupKey = useCallback((index) => `${asText(groups[index]?.hash)}\u0000${index}`, [groups]);
  const drawn = useVirtualRows({
    count: loading ? 0 : groups.length,
    estimateSize: estimateGroup,
    getItemKey: groupKey,
    gap: GROUP_GAP,
  });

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
        scan(minKiB);
      },
      'Failed to clean duplicates: ',
    );

  const selectedSize = selectedBytes(groups, selection);
  const reclaimable = groups.reduce((sum, group) => sum + asNumber(group.reclaimable_size), 0);
  const losing = confirmOpen ? groupsLosingEveryCopy(groups, selection) : 0;
  const question = `Are you sure you want to move ${selection.size} duplicate file(s) totaling ${formatBytes(selectedSize)} to the system Trash?`;
  const message =
    losing > 0 ? (
      <>
        {question}
        <span className="danger-banner dup-loss-note" role="alert">
          <Icon name="alert" size={14} />
          <span>{lossNote(losing)}</span>
        </span>
      </>
    ) : (
      `${question} Original versions will remain intact.`
    );

  let body;
  if (loading) {
    body = (
      <div className="card dup-loading">
        <div className="dup-spinner" aria-hidden="true" />
        <span>Analyzing file sizes and computing SHA256 checksums...</span>
      </div>
    );
  } else if (groups.length === 0) {
    body = (
      <div className="card">
        <EmptyState
          icon="duplicates"
          title="No Duplicate Files Detected"
          description="We scanned for files with identical byte content and cryptographic hashes. No duplicates found in your directory."
          actionText="Run Duplicate Scan"
          onAction={() => scan(minKiB)}
        />
      </div>
    );
  } else {
    body = (
      <div className="dup-groups" ref={drawn.listRef} style={{ paddingTop: drawn.before, paddingBottom: drawn.after }}>
        {drawn.items.map(({ index, key }) => {
          const group = groups[index];
          const files = groupFiles(group);
          return (
            <div key={key} data-index={index} ref={drawn.measure} className="card dup-group">
              <div className="dup-group-head">
                <span className="dup-group-title">Duplicate Group #{index + 1}</span>
                <span className="dup-group-count">
                  ({files.length} copies of {formatBytes(group.size)})
                </span>
                <span className="dup-group-reclaim">Reclaimable: {formatBytes(group.reclaimable_size)}</span>
              </div>
              <div className="dup-files">
                {files.map((file, fileIndex) => {
                  const path = asText(file.path);
                  const picked = selection.has(path);
                  return (
                    <div key={`${path}\u0000${fileIndex}`} className={`dup-file ${picked ? 'dup-file-selected' : ''}`}>
                      <input
                        type="checkbox"
                        aria-label={`Select ${path}`}
                        checked={picked}
                        onChange={() => toggle(path)}
                      />
                      <span className="dup-file-name" title={shownName(file.name)}>
                        {shownName(file.name)}
                      </span>
                      {fileIndex === 0 && <span className="badge badge-safe dup-original">Original / First</span>}
                      <span className="dup-file-path font-mono" title={shownName(path)}>
                        {shownName(path)}
                      </span>
                      <span className="dup-file-date">{formatDate(file.modified)}</span>
                      <RevealButton path={file.path} />
                    </div>
                  );
                })}
              </div>
            </div>
          );
        })}
      </div>
    );
  }

  return (
    <div className="ff-view">
      <div className="card ff-toolbar">
        <span className="ff-label">Size Filter:</span>
        <div className="ff-group">
          {SIZE_FILTERS.map((choice) => (
            <button
              key={choice.kib}
              type="button"
              className={`btn btn-sm ${minKiB === choice.kib ? 'btn-primary' : 'btn-secondary'}`}
              aria-pressed={minKiB === choice.kib}
              onClick={() => setMinKiB(choice.kib)}
            >
              {choice.label}
            </button>
          ))}
        </div>
        <button
          type="button"
          className="btn btn-secondary btn-sm ff-push"
          disabled={loading}
          onClick={() => scan(minKiB)}
        >
          <Icon name="refresh" size={14} />
          Scan for Duplicates
        </button>
      </div>

      {groups.length > 0 && (
        <div className="card dup-summary">
          <div className="dup-summary-text">
            <div className="dup-summary-title">
              Found {groups.length} duplicate groups
            </div>
            <div className="dup-summary-line">
              Total reclaimable: <span className="dup-reclaimable">{formatBytes(reclaimable)}</span>
              {' • Selected: '}
              <span className="dup-selected">{formatBytes(selectedSize)}</span>
              {` (${selection.size} files)`}
            </div>
          </div>
          <div className="ff-group ff-push">
            <span className="ff-label">Select:</span>
            <button type="button" className="btn btn-secondary btn-sm" onClick={() => setSelection(PRESETS.keepFirst(groups))}>
              Duplicates (Keep 1)
            </button>
            <button type="button" className="btn btn-secondary btn-sm" onClick={() => setSelection(PRESETS.keepNewest(groups))}>
              Keep Newest
            </button>
            <button type="button" className="btn btn-secondary btn-sm" onClick={() => setSelection(PRESETS.keepOldest(groups))}>
              Keep Oldest
            </button>
            <button
              type="button"
              className="btn btn-danger btn-sm"
              disabled={selection.size === 0}
              onClick={() => askBeforeTrashMove(() => setConfirmOpen(true), confirmRemoval)}
            >
              <Icon name="trash" size={14} />
              Trash Selected ({formatBytes(selectedSize)})
            </button>
          </div>
        </div>
      )}

      {body}

      <ConfirmDialog
        isOpen={confirmOpen}
        title="Move Duplicates to Trash"
        message={message}
        items={[...selection]}
        danger={losing > 0}
        confirmText="Move to Trash"
        onConfirm={confirmRemoval}
        onCancel={() => setConfirmOpen(false)}
      />
    </div>
  );
}

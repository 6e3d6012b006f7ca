import { useCallback, useEffect, useMemo, useState } from 'react';
import Icon from '../widgets/Icon.jsx';
import ConfirmDialog from '../widgets/ConfirmDialog.jsx';
import { askBeforeTrashMove } from '../lib/preferences.js';
import EmptyState from '../widgets/EmptyState.jsx';
import RevealButton from '../widgets/RevealButton.jsx';
import { SpacerRow } from '../widgets/VirtualRows.jsx';
import { getLargeFiles } from '../lib/commands.js';
import { showToast } from '../lib/store.js';
import { formatBytes, formatDate } from '../lib/format.js';
import { asList, asNumber, asRecord, asText } from '../lib/shape.js';
import { useLatestLoad } from '../lib/useLatestRequest.js';
import { cleanupWarning, readCleanupAnswer } from '../lib/cleanupAnswer.js';
import { allSelected as everySelected, toggleKey } from '../lib/selection.js';
import { useTrashCleanup } from '../lib/trashCleanup.js';
import { useVirtualRows } from '../lib/virtualRows.js';
import './LargeFilesView.css';
import { shownName } from '../lib/shownName.js';

const TARGET = '/home';
const MiB = 1048576;

export const SIZE_PRESETS = [
  { label: '> 100 MB', mib: 100 },
  { label: '> 500 MB', mib: 500 },
  { label: '> 1 GB', mib: 1024 },
  { label: '> 5 GB', mib: 5120 },
];
export const LIMITS = [25, 50, 100];

// A row's height before it is measured: the name and the path below it.
const ROW_HEIGHT = 57;

// "5 GB" from 5120 MiB, "500 MB" from 500.
export function minimumText(mib) {
  return mib >= 1024 ? `${mib / 1024} GB` : `${mib} MB`;
}

export default function LargeFilesView() {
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
        () => getLargeFiles({ targetPath: TARGET, minSizeBytes: mib * MiB, limit: rows }),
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

  const selectedItems = useMemo(() => results.filter((item) => selection.has(item.path)), [results, selection]);
  const selectedBytes = selectedItems.reduce((sum, item) => sum + asNumber(item.size), 0);
  const allSelected = everySelected(
    selection,
    results.map((item) => item.path),
  );

  const toggle = (path) => setSelection((prev) => toggleKey(prev, path));

  // Only the rows near the visible part of the page are drawn; the selection covers every result.
  const drawn = useVirtualRows({ count: loading ? 0 : results.length, rowHeight: ROW_HEIGHT });

  const toggleAll = () => setSelection(allSelected ? new Set() : new Set(results.map((item) => item.path)));

  const confirmRemoval = () =>
    removeToTrash(
      [...selection],
      (answer) => {
        const { removed, failed } = readCleanupAnswer(answer);
        if (removed > 0 || failed === 0) showToast(`Moved ${removed} items to Trash`, 'success');
        const warning = cleanupWarning(failed);
        if (warning) showToast(warning, 'warning');
        setConfirmOpen(false);
        load(minMiB, limit);
      },
      'Failed to move files: ',
    );

  const rows = loading ? (
    <tr>
      <td colSpan={6} className="ff-note">
        Scanning for large files...
      </td>
    </tr>
  ) : (
    <>
      <SpacerRow height={drawn.before} columns={6} />
      {drawn.items.map(({ index, key }) => {
        const item = results[index];
        const path = asText(item.path);
        const picked = selection.has(item.path);
        return (
          <tr key={key} data-index={index} ref={drawn.measure} className={picked ? 'ff-row-selected' : ''}>
            <td className="ff-col-check">
              <input
                type="checkbox"
                aria-label={`Select ${asText(item.name)}`}
                checked={picked}
                onChange={() => toggle(item.path)}
              />
            </td>
            <td className="ff-file">
              <div className="ff-file-name" title={shownName(item.name)}>
                {shownName(item.name)}
              </div>
              <div className="ff-file-path font-mono" title={shownName(path)}>
                {shownName(path)}
              </div>
            </td>
            <td>{asText(item.category)}</td>
            <td className="font-mono">{asText(item.readable_size, formatBytes(item.size))}</td>
            <td>{formatDate(item.modified)}</td>
            <td className="ff-col-action">
              <RevealButton path={item.path} />
            </td>
          </tr>
        );
      })}
      <SpacerRow height={drawn.after} columns={6} />
    </>
  );

  return (
    <div className="ff-view">
      <div className="card ff-toolbar">
        <span className="ff-label">Minimum Size:</span>
        <div className="ff-group">
          {SIZE_PRESETS.map((preset) => (
            <button
              key={preset.mib}
              type="button"
              className={`btn btn-sm ${minMiB === preset.mib ? 'btn-primary' : 'btn-secondary'}`}
              aria-pressed={minMiB === preset.mib}
              onClick={() => setMinMiB(preset.mib)}
            >
              {preset.label}
            </button>
          ))}
        </div>
        <span className="ff-label">Show:</span>
        <select aria-label="Show" value={limit} onChange={(e) => setLimit(Number(e.target.value))}>
          {LIMITS.map((n) => (
            <option key={n} value={n}>
              Top {n}
            </option>
          ))}
        </select>
        <button
          type="button"
          className="btn btn-secondary btn-sm ff-push"
          disabled={loading}
          onClick={() => load(minMiB, limit)}
        >
          <Icon name="refresh" size={14} />
          Refresh
        </button>
      </div>

      {selection.size > 0 && (
        <div className="ff-selection-bar">
          <span>
            <strong>{selection.size}</strong>
            {' file(s) selected ('}
            {formatBytes(selectedBytes)})
          </span>
          <div className="ff-group ff-push">
            <button type="button" className="btn btn-secondary btn-sm" onClick={() => setSelection(new Set())}>
              Clear
            </button>
            <button
              type="button"
              className="btn btn-danger btn-sm"
              onClick={() => askBeforeTrashMove(() => setConfirmOpen(true), confirmRemoval)}
            >
              <Icon name="trash" size={14} />
              Move to Trash
            </button>
          </div>
        </div>
      )}

      <div className="card ff-table-card">
        {!loading && results.length === 0 ? (
          <EmptyState
            icon="large-files"
            title="No Large Files Found"
            description={`No files larger than ${minimumText(minMiB)} found in ${TARGET}.`}
          />
        ) : (
          <table className="data-table ff-table">
            <thead>
              <tr>
                <th className="ff-col-check">
                  <input type="checkbox" aria-label="Select all" checked={allSelected} onChange={toggleAll} />
                </th>
                <th>File Name</th>
                <th className="ff-col-category">Category</th>
                <th className="ff-col-size">Size</th>
                <th className="ff-col-date">Modified</th>
                <th className="ff-col-action">Action</th>
              </tr>
            </thead>
            <tbody ref={drawn.listRef}>{rows}</tbody>
          </table>
        )}
      </div>

      <ConfirmDialog
        isOpen={confirmOpen}
        title="Move Selected Large Files to Trash"
        message={`Are you sure you want to move ${selection.size} large file(s) totaling ${formatBytes(selectedBytes)} to the system Trash?`}
        items={selectedItems}
        confirmText="Move to Trash"
        onConfirm={confirmRemoval}
        onCancel={() => setConfirmOpen(false)}
      />
    </div>
  );
}

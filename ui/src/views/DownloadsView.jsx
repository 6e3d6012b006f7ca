// The user's Downloads folder, one level deep, with filters; chosen entries go
// to the trash.
import { useCallback, useEffect, useMemo, useState } from 'react';
import { listDirectory } from '../lib/commands.js';
import { formatBytes, formatDate } from '../lib/format.js';
import { asList, asNumber, asRecord, asText } from '../lib/shape.js';
import Icon from '../widgets/Icon.jsx';
import EmptyState from '../widgets/EmptyState.jsx';
import ConfirmDialog from '../widgets/ConfirmDialog.jsx';
import RevealButton from '../widgets/RevealButton.jsx';
import { allSelected, toggleGroup, toggleKey } from '../lib/selection.js';
import { useTrashCleanup } from '../lib/trashCleanup.js';
import { askBeforeTrashMove } from '../lib/preferences.js';
import { useLatestLoad } from '../lib/useLatestRequest.js';
import { GroupCheckbox, ListHead, reportCleanup, sumBytes } from './cleanupShared.jsx';
import './DownloadsView.css';
import { shownName } from '../lib/shownName.js';

export const LARGE_BYTES = 104857600; // 100 MiB
export const OLD_SECONDS = 2592000; // 30 days of 86,400 s

export const FILTERS = [
  { value: 'all', label: 'All Downloads' },
  { value: 'large', label: 'Large (> 100 MB)' },
  { value: 'old', label: 'Old (> 30 Days)' },
  { value: 'installers', label: 'Installers (.deb, .iso, .AppImage)' },
  { value: 'archives', label: 'Archives (.zip, .tar.gz)' },
  { value: 'documents', label: 'Documents (.pdf, .doc)' },
  { value: 'media', label: 'Media (Videos, Images)' },
];

const MEDIA = new Set(['Videos', 'Pictures', 'Audio', 'Media']);

// `nowSeconds` is taken each time the list is drawn.
export function passesFilter(entry, filter, nowSeconds) {
  switch (filter) {
    case 'large':
      return asNumber(entry.size) >= LARGE_BYTES;
    case 'old': {
      const modified = entry.modified;
      return typeof modified === 'number' && modified !== 0 && modified < nowSeconds - OLD_SECONDS;
    }
    case 'installers':
      return entry.category === 'Installers';
    case 'archives':
      return entry.category === 'Archives';
    case 'documents':
      return entry.category === 'Documents';
    case 'media':
      return MEDIA.has(entry.category);
    default:
      return true;
  }
}

// Largest or newest first; there is no ascending order.
export function shownEntries(entries, filter, sortKey, nowSeconds) {
  const shown = entries.filter((e) => passesFilter(e, filter, nowSeconds));
  const key = sortKey === 'date' ? (e) => asNumber(e.modified) : (e) => asNumber(e.size);
  return shown.sort((a, b) => key(b) - key(a));
}

// The header box: checked when every shown row is chosen; pressing it adds
// or removes the shown rows only, never rows a filter hides.
export function headerState(selection, shownPaths) {
  return allSelected(selection, shownPaths) ? 'all' : 'none';
}

export const toggleShown = toggleGroup;

export function downloadsFolder(home) {
  return `${home.replace(/\/+$/, '')}/Downloads`;
}

export default function DownloadsView() {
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
  const chosenSize = formatBytes(sumBytes(chosen, 'size'));
  const totalSize = formatBytes(sumBytes(entries, 'size'));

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

  const sortHeader = (key, label) => (
    <th className="cv-sortable" onClick={() => setSortKey(key)}>
      {sortKey === key ? `${label} ↓` : label}
    </th>
  );

  let rows;
  if (loading)
    rows = (
      <tr>
        <td colSpan={6} className="cv-loading-row">
          Analyzing Downloads folder...
        </td>
      </tr>
    );
  else
    rows = shown.map((entry, index) => {
      const chosenRow = selection.has(entry.path);
      return (
        <tr key={`${asText(entry.path)}\u0000${index}`} className={chosenRow ? 'selected' : undefined}>
          <td>
            <input
              type="checkbox"
              aria-label={`Select ${asText(entry.name)}`}
              checked={chosenRow}
              onChange={() => setSelection((s) => toggleKey(s, entry.path))}
            />
          </td>
          <td className="cv-cut dl-name" title={shownName(entry.name)}>
            {shownName(entry.name)}
          </td>
          <td className="cv-cut">{asText(entry.category)}</td>
          <td className="font-mono">{formatBytes(entry.size)}</td>
          <td className="cv-cut">{formatDate(entry.modified)}</td>
          <td>
            <RevealButton path={entry.path} size={14} />
          </td>
        </tr>
      );
    });

  return (
    <div className="cv-view">
      <ListHead
        title="Downloads Folder Analysis"
        summary={
          <>
            {'Total Downloads: '}
            {totalSize}
            {` (${entries.length} items)`}
          </>
        }
      >
        <button type="button" className="btn btn-secondary" disabled={loading} onClick={load}>
          <Icon name="refresh" size={14} />
          Rescan Downloads
        </button>
        <button type="button" className="btn btn-danger" disabled={chosen.length === 0}
          onClick={() => askBeforeTrashMove(() => setConfirmOpen(true), clean)}
        >
          <Icon name="trash" size={14} />
          {`Trash Selected (${chosenSize})`}
        </button>
      </ListHead>
      <div className="cv-toolbar">
        {FILTERS.map((f) => (
          <button
            key={f.value}
            type="button"
            className={`btn btn-sm ${filter === f.value ? 'btn-primary' : 'btn-secondary'}`}
            onClick={() => setFilter(f.value)}
          >
            {f.label}
          </button>
        ))}
      </div>
      {!loading && shown.length === 0 ? (
        <EmptyState
          icon="downloads"
          title="No Items in this Category"
          description="No downloaded files found matching this filter."
        />
      ) : (
        <div className="card cv-table-card">
          <table className="data-table cv-table">
            <colgroup>
              <col className="cv-check-col" />
              <col />
              <col className="dl-col-type" />
              <col className="dl-col-size" />
              <col className="dl-col-date" />
              <col className="dl-col-action" />
            </colgroup>
            <thead>
              <tr>
                <th>
                  <GroupCheckbox
                    state={headerState(selection, shownPaths)}
                    label="Select all shown downloads"
                    onChange={() => setSelection((s) => toggleShown(s, shownPaths))}
                  />
                </th>
                <th>File Name</th>
                <th>Type</th>
                {sortHeader('size', 'Size')}
                {sortHeader('date', 'Date')}
                <th>Action</th>
              </tr>
            </thead>
            <tbody>{rows}</tbody>
          </table>
        </div>
      )}
      <ConfirmDialog
        isOpen={confirmOpen}
        title="Move Selected Downloads to Trash"
        message={`Are you sure you want to move ${chosen.length} downloaded file(s) totaling ${chosenSize} to the Trash?`}
        items={chosen.map((e) => asText(e.path))}
        confirmText="Move to Trash"
        onConfirm={clean}
        onCancel={() => setConfirmOpen(false)}
      />
    </div>
  );
}

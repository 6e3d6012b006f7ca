// The user's trash: what is in it, putting single items back, and emptying it
// for good (the only permanent deletion of these views).
import { useCallback, useEffect, useRef, useState } from 'react';
import { emptyTrash, getTrashItems, restoreTrashItem } from '../lib/commands.js';
import { recordHistory, showToast } from '../lib/store.js';
import { formatBytes } from '../lib/format.js';
import { asList, asNumber, asRecord, asText } from '../lib/shape.js';
import Icon, { RowIcon } from '../widgets/Icon.jsx';
import EmptyState from '../widgets/EmptyState.jsx';
import ConfirmDialog from '../widgets/ConfirmDialog.jsx';
import { useLatestLoad } from '../lib/useLatestRequest.js';
import { errorText } from '../lib/errorText.js';
import { ListHead } from './cleanupShared.jsx';
import './TrashView.css';
import { shownName } from '../lib/shownName.js';

const UNKNOWN_PREFIX = 'Unknown (trashed ';

// The trash records keep former locations URL-escaped (%20 for a space, UTF-8
// bytes as %XX). People read them decoded; a "%" that starts no escape stays
// as it is, and bytes that are not UTF-8 show as U+FFFD.
export function decodeTrashPath(text) {
  if (typeof text !== 'string' || !text.includes('%') || text.startsWith(UNKNOWN_PREFIX)) return text;
  const encoder = new TextEncoder();
  const bytes = [];
  for (let i = 0; i < text.length; ) {
    const hex = text.slice(i + 1, i + 3);
    if (text[i] === '%' && /^[0-9A-Fa-f]{2}$/.test(hex)) {
      bytes.push(parseInt(hex, 16));
      i += 3;
    } else {
      const ch = String.fromCodePoint(text.codePointAt(i));
      for (const b of encoder.encode(ch)) bytes.push(b);
      i += ch.length;
    }
  }
  return new TextDecoder('utf-8').decode(new Uint8Array(bytes));
}

// "2024-05-01T12:30:45" is shown as "2024-05-01 12:30:45"; anything longer is
// cut to 19 characters.
export function formatDeletionDate(value) {
  if (typeof value !== 'string' || value === '') return '—';
  return Array.from(value.replace('T', ' ')).slice(0, 19).join('');
}

export default function TrashView() {
  const [overview, setOverview] = useState(null);
  const [loading, setLoading] = useState(false);
  const [confirmOpen, setConfirmOpen] = useState(false);
  const run = useLatestLoad(setLoading);
  const emptying = useRef(false);

  const load = useCallback(() => {
    run(
      () => getTrashItems(),
      (answer) => setOverview(asRecord(answer)),
      'Failed to load trash: ',
    );
  }, [run]);

  useEffect(() => {
    load();
  }, [load]);

  const items = asList(overview?.items).map(asRecord).filter(Boolean);
  const totalBytes = asNumber(overview?.total_bytes);

  const restore = (item) => {
    restoreTrashItem(asText(item.id))
      .then(() => {
        showToast('Item restored to original location', 'success');
        load();
      })
      .catch((error) => showToast(`Restore failed: ${errorText(error)}`, 'danger'));
  };

  const confirmEmpty = () => {
    if (emptying.current) return;
    emptying.current = true;
    emptyTrash()
      .then((answer) => {
        const freed = asNumber(answer);
        showToast(`Trash emptied (${formatBytes(freed)} permanently deleted)`, 'success');
        recordHistory('cleanup', 'Emptied system Trash', freed);
        setConfirmOpen(false);
        load();
      })
      .catch((error) => showToast(`Failed to empty trash: ${errorText(error)}`, 'danger'))
      .finally(() => {
        emptying.current = false;
      });
  };

  let rows;
  if (loading)
    rows = (
      <tr>
        <td colSpan={5} className="cv-loading-row">
          Reading system trash...
        </td>
      </tr>
    );
  else
    rows = items.map((item, index) => {
      const original = decodeTrashPath(asText(item.original_path));
      return (
        <tr key={`${asText(item.id)}\u0000${index}`}>
          <td>
            <div className="trash-name">
              <RowIcon name={item.is_dir === true ? 'folder' : 'file'} size={14} />
              <span className="cv-cut" title={shownName(item.name)}>
                {shownName(item.name)}
              </span>
            </div>
          </td>
          <td className="cv-cut font-mono trash-origin" title={shownName(original)}>
            {shownName(original)}
          </td>
          <td className="font-mono">{asText(item.size_readable)}</td>
          <td className="font-mono trash-date">{formatDeletionDate(item.deletion_date)}</td>
          <td>
            <button
              type="button"
              className="btn btn-secondary btn-sm"
              title="Restore to original path"
              onClick={() => restore(item)}
            >
              Restore
            </button>
          </td>
        </tr>
      );
    });

  return (
    <div className="cv-view">
      <ListHead
        title="System Trash Management"
        summary={
          <>
            {'Current size: '}
            {asText(overview?.total_readable) || '0 B'}
            {` (${items.length} items)`}
          </>
        }
      >
        <button type="button" className="btn btn-secondary" disabled={loading} onClick={load}>
          <Icon name="refresh" size={14} />
          Refresh
        </button>
        <button
          type="button"
          className="btn btn-danger"
          disabled={items.length === 0 || loading}
          onClick={() => setConfirmOpen(true)}
        >
          <Icon name="trash" size={14} />
          Empty Trash
        </button>
      </ListHead>
      {!loading && items.length === 0 ? (
        <EmptyState icon="trash" title="Trash is Empty" description="There are currently no items in your system Trash." />
      ) : (
        <div className="card cv-table-card">
          <table className="data-table cv-table">
            <colgroup>
              <col className="trash-col-name" />
              <col />
              <col className="trash-col-size" />
              <col className="trash-col-date" />
              <col className="trash-col-actions" />
            </colgroup>
            <thead>
              <tr>
                <th>Item Name</th>
                <th>Original Location</th>
                <th>Size</th>
                <th className="trash-date">Deleted Date</th>
                <th>Actions</th>
              </tr>
            </thead>
            <tbody>{rows}</tbody>
          </table>
        </div>
      )}
      <ConfirmDialog
        isOpen={confirmOpen}
        title="Empty System Trash"
        message={`Are you sure you want to permanently delete all ${items.length} item(s) in the Trash totaling ${formatBytes(totalBytes)}? This action cannot be undone.`}
        items={items.map((i) => ({ name: asText(i.name), size_readable: asText(i.size_readable) }))}
        danger
        isPermanent
        confirmText="Empty Trash Permanently"
        onConfirm={confirmEmpty}
        onCancel={() => setConfirmOpen(false)}
      />
    </div>
  );
}

import { memo, useCallback, useEffect, useMemo, useRef, useState } from 'react';
import Icon, { RowIcon } from '../widgets/Icon.jsx';
import ConfirmDialog from '../widgets/ConfirmDialog.jsx';
import { SpacerRow } from '../widgets/VirtualRows.jsx';
import { deleteFileSafely, listDirectory, openFile, revealPath } from '../lib/commands.js';
import { showToast } from '../lib/store.js';
import { formatBytes, formatDate, prepareDateFormat } from '../lib/format.js';
import { asList, asRecord, asText } from '../lib/shape.js';
import { useLatestLoad } from '../lib/useLatestRequest.js';
import { errorText } from '../lib/errorText.js';
import { askBeforeTrashMove } from '../lib/preferences.js';
import { shownName } from '../lib/shownName.js';
import { useHandOver, useVirtualRows } from '../lib/virtualRows.js';
import { breadcrumbs, nextSort, visibleEntries, visibleEntriesInSteps } from './ExplorerView.sort.js';
import './ExplorerView.css';

const START_PATH = '/home';

// Listings longer than this are ordered in steps (see ExplorerView below).
const ORDER_IN_STEPS_FROM = 20000;
const NO_ENTRIES = [];

// Runs a generator's steps in tasks of their own, as many per task as fit in a few milliseconds,
// so the page keeps drawing frames meanwhile; `done` gets what it returns. Returns the cancel.
function runInSteps(steps, done) {
  let timer = setTimeout(function step() {
    const until = performance.now() + 8;
    for (;;) {
      const next = steps.next();
      if (next.done) {
        timer = null;
        done(next.value);
        return;
      }
      if (performance.now() >= until) break;
    }
    timer = setTimeout(step, 0);
  }, 0);
  return () => {
    if (timer !== null) clearTimeout(timer);
  };
}

// A row's height before it is measured: one line of text between the table's paddings.
const ROW_HEIGHT = 41;

const COLUMNS = [
  { label: 'Name', key: 'name' },
  { label: 'Type', key: null },
  { label: 'Size', key: 'size' },
  { label: 'Modified', key: 'date' },
];

async function copyText(text) {
  if (typeof navigator === 'undefined' || !navigator.clipboard?.writeText) {
    throw new Error('clipboard unavailable');
  }
  await navigator.clipboard.writeText(text);
}

function reveal(item) {
  revealPath(item.path).catch((error) =>
    showToast(`Could not reveal path: ${errorText(error)}`, 'danger'),
  );
}

function copyPath(item) {
  copyText(asText(item.path)).then(
    () => showToast('Path copied to clipboard', 'info'),
    () => showToast('Could not copy the path to the clipboard', 'danger'),
  );
}

// One drawn entry. Rows are handed on from entry to entry as the list scrolls (see
// useVirtualRows' `recycle`), so a row only redraws what differs from the entry it showed before.
const ExplorerRow = memo(function ExplorerRow({ item, index, measure, onOpen, onReveal, onCopyPath, onTrash }) {
  const row = useHandOver(index);
  const ref = useCallback(
    (node) => {
      row.current = node;
      measure(node);
    },
    [row, measure],
  );
  const isDir = item.is_dir === true;
  const name = shownName(item.name);
  return (
    <tr data-index={index} ref={ref}>
      <td className="fx-name-cell">
        <button
          type="button"
          className={`fx-name ${isDir ? 'fx-name-dir' : ''}`}
          title={shownName(item.path)}
          onClick={() => onOpen(item)}
        >
          <RowIcon
            name={isDir ? 'folder' : 'file'}
            size={16}
            color={isDir ? 'var(--accent)' : 'var(--text-muted)'}
          />
          <span className="fx-ellipsis">{name}</span>
        </button>
      </td>
      <td>{asText(item.category)}</td>
      <td className="font-mono">{isDir ? '—' : formatBytes(item.size)}</td>
      <td>{formatDate(item.modified)}</td>
      <td className="fx-actions">
        <button type="button" className="btn-icon" title="Reveal in OS File Manager" aria-label="Reveal in OS File Manager" onClick={() => onReveal(item)}>
          <RowIcon name="external" size={15} />
        </button>
        <button type="button" className="btn-icon" title="Copy Path" aria-label="Copy Path" onClick={() => onCopyPath(item)}>
          <RowIcon name="copy" size={15} />
        </button>
        <button type="button" className="btn-icon fx-trash" title="Move to Trash" aria-label="Move to Trash" onClick={() => onTrash(item)}>
          <RowIcon name="trash" size={15} />
        </button>
      </td>
    </tr>
  );
});

// The table's body on its own: scrolling redraws the rows, not the toolbar, crumbs and dialog around
// them.
const ExplorerRows = memo(function ExplorerRows({ entries, loading, onOpen, onReveal, onCopyPath, onTrash }) {
  // A folder may hold hundreds of thousands of entries: only the rows near the visible part of the
  // page are drawn.
  const rows = useVirtualRows({ count: loading ? 0 : entries.length, rowHeight: ROW_HEIGHT, recycle: true });

  let body;
  if (loading) {
    body = (
      <tr>
        <td colSpan={5} className="fx-note">
          Loading directory contents...
        </td>
      </tr>
    );
  } else if (entries.length === 0) {
    body = (
      <tr>
        <td colSpan={5} className="fx-note">
          This folder is empty.
        </td>
      </tr>
    );
  } else {
    body = (
      <>
        <SpacerRow height={rows.before} columns={5} />
        {rows.items.map(({ index, key }) => (
          <ExplorerRow
            key={key}
            item={entries[index]}
            index={index}
            measure={rows.measure}
            onOpen={onOpen}
            onReveal={onReveal}
            onCopyPath={onCopyPath}
            onTrash={onTrash}
          />
        ))}
        <SpacerRow height={rows.after} columns={5} />
      </>
    );
  }
  return <tbody ref={rows.listRef}>{body}</tbody>;
});

export default function ExplorerView() {
  // The location box shows the listed path as the page shows names; while
  // the user has not changed it, the listed path itself is what is asked for.
  const [pathInput, setPathInput] = useState(START_PATH);
  const listedPath = useRef(START_PATH);
  const locationAsked = () => (pathInput === shownName(listedPath.current) ? listedPath.current : pathInput);
  const [listing, setListing] = useState(null);
  const [loading, setLoading] = useState(false);
  const [filter, setFilter] = useState('');
  const [sort, setSort] = useState({ key: 'size', ascending: false });
  const [pending, setPending] = useState(null);
  const removing = useRef(false);
  const run = useLatestLoad(setLoading);

  const load = useCallback(
    (path) => {
      run(
        () => listDirectory(path),
        (answer) => {
          const record = asRecord(answer);
          setListing(record);
          if (record && typeof record.current_path === 'string') {
            listedPath.current = record.current_path;
            setPathInput(shownName(record.current_path));
          }
        },
        'Error reading directory: ',
      );
    },
    [run],
  );

  useEffect(() => {
    load(START_PATH);
  }, [load]);

  // A new listing of many entries is ordered in steps between frames while its rows still read
  // as loading; a new filter or order for the listing shown is applied at once.
  const [prepared, setPrepared] = useState(null);
  const waiting = asList(listing?.items).length > ORDER_IN_STEPS_FROM && prepared?.listing !== listing;
  const entries = useMemo(() => {
    if (waiting) return NO_ENTRIES;
    if (prepared && prepared.listing === listing && prepared.filter === filter && prepared.sort === sort) {
      return prepared.entries;
    }
    return visibleEntries(asList(listing?.items), filter, sort.key, sort.ascending);
  }, [listing, filter, sort, waiting, prepared]);
  useEffect(() => {
    if (!waiting) return undefined;
    const steps = (function* order() {
      prepareDateFormat();
      yield;
      return yield* visibleEntriesInSteps(asList(listing?.items), filter, sort.key, sort.ascending);
    })();
    return runInSteps(steps, (ordered) => setPrepared({ listing, filter, sort, entries: ordered }));
  }, [waiting, listing, filter, sort]);

  const parentPath = asText(listing?.parent_path);
  const crumbs = breadcrumbs(listing?.current_path);

  const openEntry = useCallback(
    (item) => {
      if (item.is_dir === true) {
        load(item.path);
        return;
      }
      openFile(item.path).catch((error) =>
        showToast(`Could not open item: ${errorText(error)}`, 'danger'),
      );
    },
    [load],
  );

  const removeItem = (item) => {
    if (removing.current) return;
    removing.current = true;
    deleteFileSafely({ path: item.path, permanent: false })
      .then(() => {
        showToast('Item moved to Trash', 'success');
        setPending(null);
        load(locationAsked());
      })
      .catch((error) => {
        showToast(`Operation failed: ${errorText(error)}`, 'danger');
        setPending(null);
      })
      .finally(() => {
        removing.current = false;
      });
  };
  const confirmRemoval = () => {
    if (pending) removeItem(pending);
  };
  // The rows keep one handler for their whole life (they are memoised); it
  // reaches the latest location through the ref.
  const latestRemove = useRef(removeItem);
  latestRemove.current = removeItem;
  const trashItem = useCallback(
    (item) => askBeforeTrashMove(() => setPending(item), () => latestRemove.current(item)),
    [],
  );

  return (
    <div className="fx-view">
      <div className="card fx-toolbar">
        <button
          type="button"
          className="btn btn-secondary btn-sm"
          title="Parent Directory"
          disabled={parentPath === '' || loading}
          onClick={() => load(parentPath)}
        >
          ↑ Parent
        </button>
        <input
          className="font-mono fx-path"
          aria-label="Path"
          spellCheck={false}
          value={pathInput}
          onChange={(e) => setPathInput(e.target.value)}
          onKeyDown={(e) => {
            if (e.key === 'Enter') load(locationAsked());
          }}
        />
        <div className="fx-filter">
          <Icon name="search" size={14} color="var(--text-muted)" />
          <input
            placeholder="Filter items..."
            aria-label="Filter items"
            value={filter}
            onChange={(e) => setFilter(e.target.value)}
          />
        </div>
        <button
          type="button"
          className="btn-icon"
          title="Refresh"
          aria-label="Refresh"
          disabled={loading}
          onClick={() => load(locationAsked())}
        >
          <Icon name="refresh" size={16} />
        </button>
      </div>

      {crumbs.length > 0 && (
        <nav className="fx-crumbs" aria-label="Breadcrumbs">
          {crumbs.map((crumb, i) => {
            const last = i === crumbs.length - 1;
            return (
              <span key={crumb.path} className="fx-crumb">
                {i > 1 && <Icon name="chevron-right" size={12} color="var(--text-muted)" />}
                <button
                  type="button"
                  className={`fx-crumb-button ${last ? 'fx-crumb-current' : ''}`}
                  disabled={last || loading}
                  onClick={() => load(crumb.path)}
                >
                  {shownName(crumb.label)}
                </button>
              </span>
            );
          })}
        </nav>
      )}

      <div className="card fx-table-card">
        <table className="data-table fx-table">
          <thead>
            <tr>
              {COLUMNS.map((col) => (
                <th key={col.label} className={`fx-col-${col.label.toLowerCase()}`}>
                  {col.key ? (
                    <button
                      type="button"
                      className="fx-sort"
                      onClick={() => setSort((s) => nextSort(s, col.key))}
                    >
                      {col.label}
                      {sort.key === col.key ? (sort.ascending ? ' ↑' : ' ↓') : ''}
                    </button>
                  ) : (
                    col.label
                  )}
                </th>
              ))}
              <th className="fx-col-actions">Actions</th>
            </tr>
          </thead>
          <ExplorerRows
            entries={entries}
            loading={loading || waiting}
            onOpen={openEntry}
            onReveal={reveal}
            onCopyPath={copyPath}
            onTrash={trashItem}
          />
        </table>
      </div>

      <ConfirmDialog
        isOpen={pending !== null}
        title="Move Item to Trash"
        message="Are you sure you want to move to Trash this item?"
        items={pending ? [asText(pending.path)] : []}
        confirmText="Move to Trash"
        onConfirm={confirmRemoval}
        onCancel={() => setPending(null)}
      />
    </div>
  );
}

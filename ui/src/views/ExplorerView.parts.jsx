// The file explorer's parts: they draw what they are given and report the user's choices.
import { memo, useCallback } from 'react';
import Icon, { RowIcon } from '../widgets/Icon.jsx';
import { SpacerRow } from '../widgets/VirtualRows.jsx';
import { formatBytes, formatDate } from '../lib/format.js';
import { asText } from '../lib/shape.js';
import { shownName } from '../lib/shownName.js';
import { useHandOver, useVirtualRows } from '../lib/virtualRows.js';

// A row's height before it is measured: one line of text between the table's paddings.
const ROW_HEIGHT = 41;

const COLUMNS = [
  { label: 'Name', key: 'name' },
  { label: 'Type', key: null },
  { label: 'Size', key: 'size' },
  { label: 'Modified', key: 'date' },
];

export function ExplorerToolbar({ parentPath, loading, pathInput, filter, onParent, onPathInput, onGo, onFilter }) {
  return (
    <div className="card fx-toolbar">
      <button
        type="button"
        className="btn btn-secondary btn-sm"
        title="Parent Directory"
        disabled={parentPath === '' || loading}
        onClick={onParent}
      >
        ↑ Parent
      </button>
      <input
        className="font-mono fx-path"
        aria-label="Path"
        spellCheck={false}
        value={pathInput}
        onChange={(e) => onPathInput(e.target.value)}
        onKeyDown={(e) => {
          if (e.key === 'Enter') onGo();
        }}
      />
      <div className="fx-filter">
        <Icon name="search" size={14} color="var(--text-muted)" />
        <input
          placeholder="Filter items..."
          aria-label="Filter items"
          value={filter}
          onChange={(e) => onFilter(e.target.value)}
        />
      </div>
      <button type="button" className="btn-icon" title="Refresh" aria-label="Refresh" disabled={loading} onClick={onGo}>
        <Icon name="refresh" size={16} />
      </button>
    </div>
  );
}

export function Breadcrumbs({ crumbs, loading, onGo }) {
  if (crumbs.length === 0) return null;
  return (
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
              onClick={() => onGo(crumb.path)}
            >
              {shownName(crumb.label)}
            </button>
          </span>
        );
      })}
    </nav>
  );
}

export function ExplorerHead({ sort, onSort }) {
  return (
    <thead>
      <tr>
        {COLUMNS.map((col) => (
          <th key={col.label} className={`fx-col-${col.label.toLowerCase()}`}>
            {col.key ? (
              <button type="button" className="fx-sort" onClick={() => onSort(col.key)}>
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
export const ExplorerRows = memo(function ExplorerRows({ entries, loading, onOpen, onReveal, onCopyPath, onTrash }) {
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

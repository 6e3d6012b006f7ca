// The large-file finder's parts: they draw what they are given and report the user's choices.
import Icon from '../widgets/Icon.jsx';
import RevealButton from '../widgets/RevealButton.jsx';
import { SpacerRow } from '../widgets/VirtualRows.jsx';
import { formatBytes, formatDate } from '../lib/format.js';
import { asText } from '../lib/shape.js';
import { shownName } from '../lib/shownName.js';
import { useVirtualRows } from '../lib/virtualRows.js';

const SIZE_PRESETS = [
  { label: '> 100 MB', mib: 100 },
  { label: '> 500 MB', mib: 500 },
  { label: '> 1 GB', mib: 1024 },
  { label: '> 5 GB', mib: 5120 },
];
const LIMITS = [25, 50, 100];

// A row's height before it is measured: the name and the path below it.
const ROW_HEIGHT = 57;

export function LargeFilesToolbar({ minMiB, limit, loading, onMinimum, onLimit, onRefresh }) {
  return (
    <div className="card ff-toolbar">
      <span className="ff-label">Minimum Size:</span>
      <div className="ff-group">
        {SIZE_PRESETS.map((preset) => (
          <button
            key={preset.mib}
            type="button"
            className={`btn btn-sm ${minMiB === preset.mib ? 'btn-primary' : 'btn-secondary'}`}
            aria-pressed={minMiB === preset.mib}
            onClick={() => onMinimum(preset.mib)}
          >
            {preset.label}
          </button>
        ))}
      </div>
      <span className="ff-label">Show:</span>
      <select aria-label="Show" value={limit} onChange={(e) => onLimit(Number(e.target.value))}>
        {LIMITS.map((n) => (
          <option key={n} value={n}>
            Top {n}
          </option>
        ))}
      </select>
      <button type="button" className="btn btn-secondary btn-sm ff-push" disabled={loading} onClick={onRefresh}>
        <Icon name="refresh" size={14} />
        Refresh
      </button>
    </div>
  );
}

export function SelectionBar({ count, bytes, onClear, onTrash }) {
  return (
    <div className="ff-selection-bar">
      <span>
        <strong>{count}</strong>
        {' file(s) selected ('}
        {formatBytes(bytes)})
      </span>
      <div className="ff-group ff-push">
        <button type="button" className="btn btn-secondary btn-sm" onClick={onClear}>
          Clear
        </button>
        <button type="button" className="btn btn-danger btn-sm" onClick={onTrash}>
          <Icon name="trash" size={14} />
          Move to Trash
        </button>
      </div>
    </div>
  );
}

function LargeFileRow({ item, index, measure, picked, onToggle }) {
  const path = asText(item.path);
  return (
    <tr data-index={index} ref={measure} className={picked ? 'ff-row-selected' : ''}>
      <td className="ff-col-check">
        <input
          type="checkbox"
          aria-label={`Select ${asText(item.name)}`}
          checked={picked}
          onChange={() => onToggle(item.path)}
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
}

// Only the rows near the visible part of the page are drawn; the selection covers every result.
export function LargeFilesTable({ results, loading, selection, allSelected, onToggle, onToggleAll }) {
  const drawn = useVirtualRows({ count: loading ? 0 : results.length, rowHeight: ROW_HEIGHT });
  const rows = loading ? (
    <tr>
      <td colSpan={6} className="ff-note">
        Scanning for large files...
      </td>
    </tr>
  ) : (
    <>
      <SpacerRow height={drawn.before} columns={6} />
      {drawn.items.map(({ index, key }) => (
        <LargeFileRow
          key={key}
          item={results[index]}
          index={index}
          measure={drawn.measure}
          picked={selection.has(results[index].path)}
          onToggle={onToggle}
        />
      ))}
      <SpacerRow height={drawn.after} columns={6} />
    </>
  );
  return (
    <table className="data-table ff-table">
      <thead>
        <tr>
          <th className="ff-col-check">
            <input type="checkbox" aria-label="Select all" checked={allSelected} onChange={onToggleAll} />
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
  );
}

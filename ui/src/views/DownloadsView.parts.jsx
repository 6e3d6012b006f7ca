// The downloads view's parts: they draw what they are given and report the user's choices.
import { formatBytes, formatDate } from '../lib/format.js';
import { asText } from '../lib/shape.js';
import { shownName } from '../lib/shownName.js';
import RevealButton from '../widgets/RevealButton.jsx';
import { GroupCheckbox } from './cleanupShared.jsx';

const FILTERS = [
  { value: 'all', label: 'All Downloads' },
  { value: 'large', label: 'Large (> 100 MB)' },
  { value: 'old', label: 'Old (> 30 Days)' },
  { value: 'installers', label: 'Installers (.deb, .iso, .AppImage)' },
  { value: 'archives', label: 'Archives (.zip, .tar.gz)' },
  { value: 'documents', label: 'Documents (.pdf, .doc)' },
  { value: 'media', label: 'Media (Videos, Images)' },
];

export function DownloadFilters({ filter, onFilter }) {
  return (
    <div className="cv-toolbar">
      {FILTERS.map((f) => (
        <button
          key={f.value}
          type="button"
          className={`btn btn-sm ${filter === f.value ? 'btn-primary' : 'btn-secondary'}`}
          onClick={() => onFilter(f.value)}
        >
          {f.label}
        </button>
      ))}
    </div>
  );
}

function SortHeader({ sortKey, own, label, onSort }) {
  return (
    <th className="cv-sortable" onClick={() => onSort(own)}>
      {sortKey === own ? `${label} ↓` : label}
    </th>
  );
}

function DownloadRow({ entry, chosen, onToggle }) {
  return (
    <tr className={chosen ? 'selected' : undefined}>
      <td>
        <input
          type="checkbox"
          aria-label={`Select ${asText(entry.name)}`}
          checked={chosen}
          onChange={() => onToggle(entry.path)}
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
}

export function DownloadsTable({ shown, loading, selection, headerState, sortKey, onSort, onToggle, onToggleShown }) {
  return (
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
              <GroupCheckbox state={headerState} label="Select all shown downloads" onChange={onToggleShown} />
            </th>
            <th>File Name</th>
            <th>Type</th>
            <SortHeader sortKey={sortKey} own="size" label="Size" onSort={onSort} />
            <SortHeader sortKey={sortKey} own="date" label="Date" onSort={onSort} />
            <th>Action</th>
          </tr>
        </thead>
        <tbody>
          {loading ? (
            <tr>
              <td colSpan={6} className="cv-loading-row">
                Analyzing Downloads folder...
              </td>
            </tr>
          ) : (
            shown.map((entry, index) => (
              <DownloadRow
                key={`${asText(entry.path)}\u0000${index}`}
                entry={entry}
                chosen={selection.has(entry.path)}
                onToggle={onToggle}
              />
            ))
          )}
        </tbody>
      </table>
    </div>
  );
}

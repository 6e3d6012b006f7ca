// The duplicate finder's parts: they draw what they are given and report the user's choices.
import { useCallback } from 'react';
import Icon from '../widgets/Icon.jsx';
import EmptyState from '../widgets/EmptyState.jsx';
import RevealButton from '../widgets/RevealButton.jsx';
import { formatBytes, formatDate } from '../lib/format.js';
import { asText } from '../lib/shape.js';
import { shownName } from '../lib/shownName.js';
import { useVirtualRows } from '../lib/virtualRows.js';
import { PRESETS, groupFiles } from './DuplicatesView.select.js';

const SIZE_FILTERS = [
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

export function SizeFilterBar({ minKiB, loading, onMinimum, onScan }) {
  return (
    <div className="card ff-toolbar">
      <span className="ff-label">Size Filter:</span>
      <div className="ff-group">
        {SIZE_FILTERS.map((choice) => (
          <button
            key={choice.kib}
            type="button"
            className={`btn btn-sm ${minKiB === choice.kib ? 'btn-primary' : 'btn-secondary'}`}
            aria-pressed={minKiB === choice.kib}
            onClick={() => onMinimum(choice.kib)}
          >
            {choice.label}
          </button>
        ))}
      </div>
      <button type="button" className="btn btn-secondary btn-sm ff-push" disabled={loading} onClick={onScan}>
        <Icon name="refresh" size={14} />
        Scan for Duplicates
      </button>
    </div>
  );
}

export function DuplicatesSummary({ groups, reclaimable, selectedSize, selectedCount, onSelect, onTrash }) {
  return (
    <div className="card dup-summary">
      <div className="dup-summary-text">
        <div className="dup-summary-title">
          Found {groups.length} duplicate groups
        </div>
        <div className="dup-summary-line">
          Total reclaimable: <span className="dup-reclaimable">{formatBytes(reclaimable)}</span>
          {' • Selected: '}
          <span className="dup-selected">{formatBytes(selectedSize)}</span>
          {` (${selectedCount} files)`}
        </div>
      </div>
      <div className="ff-group ff-push">
        <span className="ff-label">Select:</span>
        <button type="button" className="btn btn-secondary btn-sm" onClick={() => onSelect(PRESETS.keepFirst(groups))}>
          Duplicates (Keep 1)
        </button>
        <button type="button" className="btn btn-secondary btn-sm" onClick={() => onSelect(PRESETS.keepNewest(groups))}>
          Keep Newest
        </button>
        <button type="button" className="btn btn-secondary btn-sm" onClick={() => onSelect(PRESETS.keepOldest(groups))}>
          Keep Oldest
        </button>
        <button type="button" className="btn btn-danger btn-sm" disabled={selectedCount === 0} onClick={onTrash}>
          <Icon name="trash" size={14} />
          Trash Selected ({formatBytes(selectedSize)})
        </button>
      </div>
    </div>
  );
}

function DuplicateFileRow({ file, first, picked, onToggle }) {
  const path = asText(file.path);
  return (
    <div className={`dup-file ${picked ? 'dup-file-selected' : ''}`}>
      <input type="checkbox" aria-label={`Select ${path}`} checked={picked} onChange={() => onToggle(path)} />
      <span className="dup-file-name" title={shownName(file.name)}>
        {shownName(file.name)}
      </span>
      {first && <span className="badge badge-safe dup-original">Original / First</span>}
      <span className="dup-file-path font-mono" title={shownName(path)}>
        {shownName(path)}
      </span>
      <span className="dup-file-date">{formatDate(file.modified)}</span>
      <RevealButton path={file.path} />
    </div>
  );
}

function DuplicateGroupCard({ group, index, measure, selection, onToggle }) {
  const files = groupFiles(group);
  return (
    <div data-index={index} ref={measure} className="card dup-group">
      <div className="dup-group-head">
        <span className="dup-group-title">Duplicate Group #{index + 1}</span>
        <span className="dup-group-count">
          ({files.length} copies of {formatBytes(group.size)})
        </span>
        <span className="dup-group-reclaim">Reclaimable: {formatBytes(group.reclaimable_size)}</span>
      </div>
      <div className="dup-files">
        {files.map((file, fileIndex) => (
          <DuplicateFileRow
            key={`${asText(file.path)}\u0000${fileIndex}`}
            file={file}
            first={fileIndex === 0}
            picked={selection.has(asText(file.path))}
            onToggle={onToggle}
          />
        ))}
      </div>
    </div>
  );
}

// Only the groups near the visible part of the page are drawn; the selection, its presets and
// totals cover every group.
function DuplicateGroups({ groups, selection, onToggle }) {
  const estimateGroup = useCallback((index) => groupHeight(groupFiles(groups[index]).length), [groups]);
  const groupKey = useCallback((index) => `${asText(groups[index]?.hash)}\u0000${index}`, [groups]);
  const drawn = useVirtualRows({
    count: groups.length,
    estimateSize: estimateGroup,
    getItemKey: groupKey,
    gap: GROUP_GAP,
  });
  return (
    <div className="dup-groups" ref={drawn.listRef} style={{ paddingTop: drawn.before, paddingBottom: drawn.after }}>
      {drawn.items.map(({ index, key }) => (
        <DuplicateGroupCard
          key={key}
          group={groups[index]}
          index={index}
          measure={drawn.measure}
          selection={selection}
          onToggle={onToggle}
        />
      ))}
    </div>
  );
}

export function DuplicatesBody({ loading, groups, selection, onToggle, onScan }) {
  if (loading) {
    return (
      <div className="card dup-loading">
        <div className="dup-spinner" aria-hidden="true" />
        <span>Analyzing file sizes and computing SHA256 checksums...</span>
      </div>
    );
  }
  if (groups.length === 0) {
    return (
      <div className="card">
        <EmptyState
          icon="duplicates"
          title="No Duplicate Files Detected"
          description="We scanned for files with identical byte content and cryptographic hashes. No duplicates found in your directory."
          actionText="Run Duplicate Scan"
          onAction={onScan}
        />
      </div>
    );
  }
  return <DuplicateGroups groups={groups} selection={selection} onToggle={onToggle} />;
}

// The confirmation's text: a warning replaces the reassurance when some group would lose every copy.
export function RemovalMessage({ count, bytes, losing }) {
  const question = `Are you sure you want to move ${count} duplicate file(s) totaling ${formatBytes(bytes)} to the system Trash?`;
  if (losing === 0) return `${question} Original versions will remain intact.`;
  return (
    <>
      {question}
      <span className="danger-banner dup-loss-note" role="alert">
        <Icon name="alert" size={14} />
        <span>{lossNote(losing)}</span>
      </span>
    </>
  );
}

// What uninstalled (or installed) applications left in ~/.config, ~/.cache and
// ~/.local, grouped by name; chosen paths go to the trash.
import { useCallback, useEffect, useMemo, useState } from 'react';
import { getApplicationLeftovers } from '../lib/commands.js';
import { formatBytes } from '../lib/format.js';
import { asList, asNumber, asRecord, asText } from '../lib/shape.js';
import Icon from '../widgets/Icon.jsx';
import EmptyState from '../widgets/EmptyState.jsx';
import ConfirmDialog from '../widgets/ConfirmDialog.jsx';
import { askBeforeTrashMove } from '../lib/preferences.js';
import StatusBadge from '../widgets/StatusBadge.jsx';
import { useTrashCleanup } from '../lib/trashCleanup.js';
import {
  GroupCheckbox,
  LoadingCard,
  groupState,
  reportCleanup,
  toggleGroup,
  toggleKey,
} from './cleanupShared.jsx';
import { useLatestLoad } from '../lib/useLatestRequest.js';
import { shownName } from '../lib/shownName.js';

function candidateItems(candidate) {
  return asList(candidate?.items).map(asRecord).filter(Boolean);
}

function filterCandidates(candidates, search) {
  const needle = search.toLowerCase();
  return candidates.filter((c) => asText(c.app_name).toLowerCase().includes(needle));
}

// Selected items of every candidate, also those the search hides, in list
// order (each path once).
function selectedLeftovers(candidates, selection) {
  const seen = new Set();
  const items = [];
  for (const c of candidates) {
    for (const item of candidateItems(c)) {
      if (selection.has(item.path) && !seen.has(item.path)) {
        seen.add(item.path);
        items.push(item);
      }
    }
  }
  return items;
}

function CandidateCard({ candidate, selection, onToggleGroup, onToggleItem }) {
  const items = candidateItems(candidate);
  const paths = items.map((i) => i.path);
  const name = asText(candidate.app_name);
  return (
    <div className="card cv-group" data-candidate={name}>
      <div className="cv-group-head">
        <GroupCheckbox
          state={groupState(selection, paths) === 'all' ? 'all' : 'none'}
          label={`Select ${name}`}
          onChange={() => onToggleGroup(paths)}
        />
        <div className="cv-group-main">
          <div className="cv-group-title-line">
            <span className="cv-group-title">{shownName(name)}</span>
            {candidate.is_app_installed === true ? (
              <StatusBadge variant="neutral">App Installed</StatusBadge>
            ) : (
              <StatusBadge variant="review">Orphaned / Removed</StatusBadge>
            )}
          </div>
          <div className="cv-group-description">
            {'Total potential cleanup: '}
            {asText(candidate.total_size_readable)}
          </div>
        </div>
      </div>
      <div className="cv-rows cv-rows-compact">
        {items.map((item) => {
          const chosen = selection.has(item.path);
          return (
            <label key={item.path} className={`cv-row${chosen ? ' selected' : ''}`}>
              <input type="checkbox" checked={chosen} onChange={() => onToggleItem(item.path)} />
              <span className="cv-row-label">{`${asText(item.category)}:`}</span>
              <span className="cv-path" title={shownName(item.path)}>
                {shownName(item.path)}
              </span>
              <span className="cv-size">{asText(item.size_readable)}</span>
            </label>
          );
        })}
      </div>
    </div>
  );
}

export default function LeftoversView() {
  const [candidates, setCandidates] = useState([]);
  const [selection, setSelection] = useState(() => new Set());
  const [loading, setLoading] = useState(false);
  const [confirmOpen, setConfirmOpen] = useState(false);
  const [search, setSearch] = useState('');
  const run = useLatestLoad(setLoading);
  const cleanToTrash = useTrashCleanup();

  // No `appName`: the view narrows by its own search box.
  const load = useCallback(() => {
    setSelection(new Set());
    run(
      () => getApplicationLeftovers(),
      (answer) => setCandidates(asList(answer).map(asRecord).filter(Boolean)),
      'Scan failed: ',
    );
  }, [run]);

  useEffect(() => {
    load();
  }, [load]);

  const shown = filterCandidates(candidates, search);
  const chosen = useMemo(() => selectedLeftovers(candidates, selection), [candidates, selection]);
  const selectedSize = formatBytes(chosen.reduce((sum, i) => sum + asNumber(i.size_bytes), 0));

  const clean = () =>
    cleanToTrash(
      chosen.map((i) => i.path),
      (answer) => {
        reportCleanup(answer, {
          toast: (count, freed) => `Cleaned ${count} leftover items (${freed} freed)`,
          summary: (count) => `Cleaned ${count} app leftover items`,
        });
        setConfirmOpen(false);
        load();
      },
      'Leftover cleanup failed: ',
    );

  let body;
  if (loading) body = <LoadingCard text="Analyzing ~/.config, ~/.cache, and ~/.local for app residue..." />;
  else if (shown.length === 0)
    body = (
      <EmptyState
        icon="leftovers"
        title="No Application Leftovers Found"
        description="Your configuration and cache directories are clean with no uninstalled application residue detected."
      />
    );
  else
    body = (
      <div className="cv-groups">
        {shown.map((candidate, index) => (
          <CandidateCard
            key={`${asText(candidate.app_name)}\u0000${index}`}
            candidate={candidate}
            selection={selection}
            onToggleGroup={(paths) => setSelection((s) => toggleGroup(s, paths))}
            onToggleItem={(path) => setSelection((s) => toggleKey(s, path))}
          />
        ))}
      </div>
    );

  return (
    <div className="cv-view">
      <div className="cv-toolbar">
        <div className="cv-search">
          <Icon name="search" size={14} />
          <input
            type="text"
            placeholder="Search candidate leftovers..."
            value={search}
            onChange={(e) => setSearch(e.target.value)}
          />
        </div>
        <div className="cv-spacer" />
        <button type="button" className="btn btn-secondary" disabled={loading} onClick={load}>
          <Icon name="refresh" size={14} />
          Rescan Leftovers
        </button>
      </div>
      {chosen.length > 0 && (
        <div className="cv-selection-bar">
          <span>
            <strong>{chosen.length}</strong>
            {` leftover folder(s) selected (${selectedSize})`}
          </span>
          <div className="cv-spacer" />
          <button type="button" className="btn btn-secondary btn-sm" onClick={() => setSelection(new Set())}>
            Clear Selection
          </button>
          <button
            type="button"
            className="btn btn-danger btn-sm"
            onClick={() => askBeforeTrashMove(() => setConfirmOpen(true), clean)}
          >
            <Icon name="trash" size={13} />
            {`Move to Trash (${selectedSize})`}
          </button>
        </div>
      )}
      {body}
      <ConfirmDialog
        isOpen={confirmOpen}
        title="Move Leftovers to Trash"
        message={`Are you sure you want to move ${chosen.length} selected leftover item(s) (${selectedSize}) to the system Trash?`}
        items={chosen.map((i) => asText(i.path))}
        confirmText="Move to Trash"
        onConfirm={clean}
        onCancel={() => setConfirmOpen(false)}
      />
    </div>
  );
}

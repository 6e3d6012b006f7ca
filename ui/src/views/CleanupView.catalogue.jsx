// The cleanup catalogue as the cache analyzer and the cleanup center show it:
// one component, two sets of words.
import { useCallback, useEffect, useMemo, useState } from 'react';
import { scanCleanupCandidates } from '../lib/commands.js';
import { formatBytes } from '../lib/format.js';
import { asRecord, asText } from '../lib/shape.js';
import Icon from '../widgets/Icon.jsx';
import EmptyState from '../widgets/EmptyState.jsx';
import ConfirmDialog from '../widgets/ConfirmDialog.jsx';
import StatusBadge from '../widgets/StatusBadge.jsx';
import { useTrashCleanup } from '../lib/trashCleanup.js';
import { askBeforeTrashMove } from '../lib/preferences.js';
import {
  GroupCheckbox,
  ListHead,
  LoadingCard,
  catalogueCategories,
  categoryItems,
  groupState,
  preselectedIds,
  reportCleanup,
  safeIds,
  selectedCatalogueItems,
  sumBytes,
  toggleGroup,
  toggleKey,
} from './cleanupShared.jsx';
import { useLatestLoad } from '../lib/useLatestRequest.js';
import './CleanupView.css';
import { shownName } from '../lib/shownName.js';

function CategoryCard({ category, selection, onToggleCategory, onToggleItem }) {
  const items = categoryItems(category);
  const ids = items.map((i) => i.id);
  const safe = category.safety_level === 'Safe';
  const title = asText(category.title);
  return (
    <div className="card cv-group" data-category={asText(category.id)}>
      <div className="cv-group-head">
        <GroupCheckbox
          state={groupState(selection, ids)}
          label={`Select ${title}`}
          onChange={() => onToggleCategory(ids)}
        />
        <div className="cv-group-main">
          <div className="cv-group-title-line">
            <span className="cv-group-title">{title}</span>
            <StatusBadge variant={asText(category.safety_level).toLowerCase()}>
              {safe ? 'Safe to remove' : 'Review first'}
            </StatusBadge>
          </div>
          <div className="cv-group-description">{asText(category.description)}</div>
        </div>
        <span className="cv-group-total">{asText(category.total_readable)}</span>
      </div>
      <div className="cv-rows">
        {items.map((item) => {
          const chosen = selection.has(item.id);
          return (
            <label key={item.id} className={`cv-row${chosen ? ' selected' : ''}`} data-item={asText(item.id)}>
              <input type="checkbox" checked={chosen} onChange={() => onToggleItem(item.id)} />
              <span className="cv-row-label">{shownName(item.name)}</span>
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

function CenterHead({ catalogue, selectedSize, loading, canClean, onSelectSafe, onRescan, onClean }) {
  return (
    <div className="card cv-head">
      <div>
        <div className="cc-kicker">Central Cleanup Center</div>
        <div className="cc-total-line">
          <span className="cc-total">{asText(catalogue?.total_reclaimable_readable) || '0 B'}</span>
          <span className="cc-total-note">potentially reclaimable</span>
        </div>
        <div className="cv-head-line">
          {'Safe without review: '}
          <span className="cv-success">{asText(catalogue?.safe_reclaimable_readable) || '0 B'}</span>
          {' • Selected: '}
          <span className="cv-accent">{selectedSize}</span>
        </div>
      </div>
      <div className="cv-head-actions">
        <button type="button" className="btn btn-secondary" onClick={onSelectSafe}>
          <Icon name="check" size={14} />
          Select Safe Items
        </button>
        <button type="button" className="btn btn-secondary" disabled={loading} onClick={onRescan}>
          <Icon name="refresh" size={14} />
          Rescan
        </button>
        <button type="button" className="btn btn-primary" disabled={!canClean} onClick={onClean}>
          <Icon name="cleanup" size={14} />
          {`Review & Clean (${selectedSize})`}
        </button>
      </div>
    </div>
  );
}

function CacheHead({ catalogue, selectedSize, loading, canClean, onRescan, onClean }) {
  return (
    <ListHead
      title="System & Application Cache Overview"
      summary={
        <>
          {'Total reclaimable: '}
          {asText(catalogue?.total_reclaimable_readable) || '0 B'}
          {' • Safe to remove without review: '}
          <span className="cv-success">{asText(catalogue?.safe_reclaimable_readable) || '0 B'}</span>
        </>
      }
    >
      <button type="button" className="btn btn-secondary btn-sm" disabled={loading} onClick={onRescan}>
        <Icon name="refresh" size={13} />
        Rescan Caches
      </button>
      <button type="button" className="btn btn-primary btn-sm" disabled={!canClean} onClick={onClean}>
        <Icon name="cache" size={13} />
        {`Clean Selected (${selectedSize})`}
      </button>
    </ListHead>
  );
}

// `words` holds everything that differs between the two views (see the
// tables in CacheView.jsx and CleanupView.jsx); `hub` adds "Select Safe Items".
export default function CleanupCatalogue({ words, hub = false }) {
  const [catalogue, setCatalogue] = useState(null);
  const [selection, setSelection] = useState(() => new Set());
  const [loading, setLoading] = useState(false);
  const [confirmOpen, setConfirmOpen] = useState(false);
  const run = useLatestLoad(setLoading);
  const cleanToTrash = useTrashCleanup();

  // The selection is replaced only by a successful load; a failed one keeps
  // both the list and the choice as they were.
  const load = useCallback(() => {
    run(
      () => scanCleanupCandidates(),
      (answer) => {
        const result = asRecord(answer);
        setCatalogue(result);
        setSelection(preselectedIds(result));
      },
      words.loadFailure,
    );
  }, [run, words]);

  useEffect(() => {
    load();
  }, [load]);

  const categories = catalogueCategories(catalogue);
  const chosenItems = useMemo(() => selectedCatalogueItems(catalogue, selection), [catalogue, selection]);
  const selectedSize = formatBytes(sumBytes(chosenItems, 'size_bytes'));
  const canClean = chosenItems.length > 0 && !loading;

  const clean = () =>
    cleanToTrash(
      chosenItems.map((i) => i.path),
      (answer) => {
        reportCleanup(answer, { toast: words.successToast, summary: words.summary });
        setConfirmOpen(false);
        load();
      },
      words.cleanupFailure,
    );

  const headProps = {
    catalogue,
    selectedSize,
    loading,
    canClean,
    onRescan: load,
    onClean: () => askBeforeTrashMove(() => setConfirmOpen(true), clean),
  };

  let body;
  if (loading) body = <LoadingCard text={words.loadingText} />;
  else if (categories.length === 0) body = <EmptyState {...words.empty} />;
  else
    body = (
      <div className="cv-groups">
        {categories.map((category) => (
          <CategoryCard
            key={asText(category.id)}
            category={category}
            selection={selection}
            onToggleCategory={(ids) => setSelection((s) => toggleGroup(s, ids))}
            onToggleItem={(id) => setSelection((s) => toggleKey(s, id))}
          />
        ))}
      </div>
    );

  return (
    <div className="cv-view">
      {hub ? (
        <CenterHead {...headProps} onSelectSafe={() => setSelection(safeIds(catalogue))} />
      ) : (
        <CacheHead {...headProps} />
      )}
      {body}
      <ConfirmDialog
        isOpen={confirmOpen}
        title={words.confirmTitle}
        message={words.confirmMessage(chosenItems.length, selectedSize)}
        items={chosenItems.map((i) => asText(i.id))}
        confirmText={words.confirmText}
        onConfirm={clean}
        onCancel={() => setConfirmOpen(false)}
      />
    </div>
  );
}

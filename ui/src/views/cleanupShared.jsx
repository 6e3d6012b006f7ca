// Pieces shared by the applications, leftovers, cache, cleanup, downloads and
// trash views: selection sets, the cleanup catalogue's rules, and what the
// user is told after a cleanup.
import { useEffect, useRef } from 'react';
import { asList, asNumber, asRecord, asText } from '../lib/shape.js';
import { formatBytes } from '../lib/format.js';
import { cleanupWarning } from '../lib/cleanupAnswer.js';
import { recordHistory, showToast } from '../lib/store.js';
import './cleanupShared.css';

export { groupState, toggleGroup, toggleKey } from '../lib/selection.js';

// ---- The cleanup catalogue (cache analyzer and cleanup center) ----

export function catalogueCategories(catalogue) {
  return asList(asRecord(catalogue)?.categories).map(asRecord).filter(Boolean);
}

export function categoryItems(category) {
  return asList(category?.items).map(asRecord).filter(Boolean);
}

function idsOf(categories) {
  return categories.flatMap((c) => categoryItems(c).map((i) => i.id));
}

// Whole categories are chosen, by their own flags: an item's own level does
// not matter.
export function preselectedIds(catalogue) {
  const chosen = catalogueCategories(catalogue).filter(
    (c) => c.default_selected === true || c.safety_level === 'Safe',
  );
  return new Set(idsOf(chosen));
}

export function safeIds(catalogue) {
  return new Set(idsOf(catalogueCategories(catalogue).filter((c) => c.safety_level === 'Safe')));
}

// Selected items in the catalogue's own order, category by category.
export function selectedCatalogueItems(catalogue, selection) {
  return catalogueCategories(catalogue).flatMap((c) => categoryItems(c).filter((i) => selection.has(i.id)));
}

export function sumBytes(items, key) {
  return items.reduce((sum, item) => sum + asNumber(item?.[key]), 0);
}

// ---- After a cleanup ----

// Of the answer only the counts are read; a failed path is not listed, but the
// user learns how many there were instead of a success that hides them.
export function reportCleanup(answer, { toast, summary }) {
  const result = asRecord(answer) ?? {};
  const count = asNumber(result.items_removed_count);
  const freedBytes = asNumber(result.freed_bytes);
  const freedText = asText(result.freed_readable, formatBytes(freedBytes));
  showToast(toast(count, freedText), 'success');
  const failed = asList(result.errors).length;
  const warning = cleanupWarning(failed);
  if (warning) showToast(warning, 'warning');
  recordHistory('cleanup', summary(count), freedBytes);
}

// A check box that can also show "some of the group": the mixed state is a
// property, not an attribute, so it is set after every render.
export function GroupCheckbox({ state, onChange, label }) {
  const ref = useRef(null);
  useEffect(() => {
    if (ref.current) ref.current.indeterminate = state === 'some';
  });
  return <input ref={ref} type="checkbox" aria-label={label} checked={state === 'all'} onChange={onChange} />;
}

// The head of a list view: its title, a summary line and the view's buttons.
export function ListHead({ title, summary, children }) {
  return (
    <div className="card cv-head">
      <div>
        <div className="cv-head-title">{title}</div>
        <div className="cv-head-line">{summary}</div>
      </div>
      <div className="cv-head-actions">{children}</div>
    </div>
  );
}

export function LoadingCard({ text }) {
  return (
    <div className="card cv-loading" role="status">
      <div className="cv-spinner" />
      <div>{text}</div>
    </div>
  );
}

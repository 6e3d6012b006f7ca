// Pieces shared by the applications, leftovers, cache, cleanup, downloads and
// trash views: selection sets, the cleanup catalogue's rules, and what the
// user is told after a cleanup.
import { useCallback, useEffect, useRef } from 'react';
import { asList, asNumber, asRecord, asText } from '../lib/shape.js';
import { formatBytes } from '../lib/format.js';
import { recordHistory, showToast } from '../lib/store.js';
import './cleanupShared.css';

// A rejection carries the back end's text; the bridge's own failures may be
// Error objects.
export function errorText(error) {
  if (typeof error === 'string') return error;
  if (error && typeof error.message === 'string') return error.message;
  return String(error);
}

// Selection sets are replaced, never mutated, so React sees every change.
export function toggleKey(selection, key) {
  const next = new Set(selection);
  if (next.has(key)) next.delete(key);
  else next.add(key);
  return next;
}

export function allSelected(selection, keys) {
  return keys.length > 0 && keys.every((k) => selection.has(k));
}

// A group's check box: clears the group when all of it is chosen, otherwise
// adds what is missing. Keys outside the group are left alone.
export function toggleGroup(selection, keys) {
  const next = new Set(selection);
  if (allSelected(selection, keys)) for (const k of keys) next.delete(k);
  else for (const k of keys) next.add(k);
  return next;
}

// 'all', 'some' or 'none' of the keys chosen; drives a mixed check box.
export function groupState(selection, keys) {
  const chosen = keys.filter((k) => selection.has(k)).length;
  if (chosen === 0) return 'none';
  return chosen === keys.length ? 'all' : 'some';
}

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
  if (failed > 0) showToast(`${failed} item(s) could not be moved to the Trash`, 'warning');
  recordHistory('cleanup', summary(count), freedBytes);
}

// Every cleanup of these views goes to the trash.
export function cleanupRequest(paths) {
  return { items: paths, moveToTrash: true };
}

// Only the latest load of a view may write its state, and nothing is written
// after the view is left. `begin()` gives a test for "still the one to apply".
export function useLatestRequest() {
  const latest = useRef(0);
  const alive = useRef(true);
  useEffect(() => {
    alive.current = true;
    return () => {
      alive.current = false;
    };
  }, []);
  return useCallback(() => {
    latest.current += 1;
    const mine = latest.current;
    return () => alive.current && latest.current === mine;
  }, []);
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

export function LoadingCard({ text }) {
  return (
    <div className="card cv-loading" role="status">
      <div className="cv-spinner" />
      <div>{text}</div>
    </div>
  );
}

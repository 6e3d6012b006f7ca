// Selection sets of the list views. A set is replaced, never mutated, so
// React sees every change.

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

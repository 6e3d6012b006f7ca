// Toast and history ids are the creation time in milliseconds as decimal
// text. Two made within the same millisecond would share an id (and a toast
// timer would then remove both), so each id is at least one above the last.
let lastId = 0;

export function nextId(now = Date.now()) {
  const candidate = Math.floor(Number(now)) || 0;
  lastId = candidate > lastId ? candidate : lastId + 1;
  return String(lastId);
}

// Ids already in use (a stored history) move the floor up.
export function reserveIds(ids) {
  for (const id of ids) {
    const n = Number(id);
    if (Number.isSafeInteger(n) && n > lastId) lastId = n;
  }
}

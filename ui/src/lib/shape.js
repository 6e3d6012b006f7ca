// Answers come from another process and, outside the window, from samples that
// answer [] for most commands. A view reads them through these guards so an
// answer of the wrong shape counts as no answer instead of crashing a render.

export function asRecord(value) {
  return value !== null && typeof value === 'object' && !Array.isArray(value) ? value : null;
}

export function asList(value) {
  return Array.isArray(value) ? value : [];
}

export function asNumber(value, fallback = 0) {
  const n = typeof value === 'number' ? value : Number(value);
  return value !== null && value !== undefined && value !== '' && Number.isFinite(n) ? n : fallback;
}

export function asText(value, fallback = '') {
  return typeof value === 'string' ? value : fallback;
}

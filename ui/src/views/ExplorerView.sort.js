// Order and crumbs of the file explorer, kept apart from the component so the
// rules can be checked on their own.
import { asNumber, asText } from '../lib/shape.js';

// One collator for every comparison: localeCompare with no locale compares exactly as a default
// collator does, but sets one up per call, which a folder of 200,000 entries pays 3 million times.
const collator = new Intl.Collator();

// Entries whose name holds the filter (case ignored), directories before
// files whatever the direction, then by the key; equal keys keep the order of
// the listing (the sort is stable). Each entry's key is read once, before
// sorting, not at every comparison.
export function visibleEntries(items, filter, key, ascending) {
  return finish(visibleEntriesInSteps(items, filter, key, ascending));
}

function finish(steps) {
  for (;;) {
    const step = steps.next();
    if (step.done) return step.value;
  }
}

// How many elements a step of the work below goes through before it may pause (a power of two).
const STEP = 1 << 15;

// visibleEntries as steps of a few milliseconds each (a generator: it pauses at every `yield` and
// returns the entries), so that a folder of 200,000 entries can be ordered between frames.
export function* visibleEntriesInSteps(items, filter, key, ascending) {
  const needle = asText(filter).toLowerCase();
  const byName = key === 'name';
  const field = key === 'size' ? 'size' : 'modified';
  // One pass over what may be 200,000 entries: the kept ones, whether each is a folder, and its key.
  const kept = [];
  const dirs = [];
  const keys = [];
  for (let i = 0; i < items.length; i++) {
    if ((i & (STEP - 1)) === STEP - 1) yield;
    const item = items[i];
    if (item === null || typeof item !== 'object') continue;
    if (needle !== '' && !asText(item.name).toLowerCase().includes(needle)) continue;
    kept.push(item);
    dirs.push(item.is_dir === true);
    keys.push(byName ? asText(item.name) : asNumber(item[field]));
  }
  yield;
  let order;
  if (byName) {
    const direction = ascending ? 1 : -1;
    order = kept.map((_, i) => i);
    order.sort((a, b) => {
      if (dirs[a] !== dirs[b]) return dirs[a] ? -1 : 1;
      return direction * collator.compare(keys[a], keys[b]);
    });
  } else {
    order = yield* numericOrderInSteps(keys, dirs, ascending);
  }
  yield;
  const entries = new Array(order.length);
  for (let i = 0; i < order.length; i++) {
    if ((i & (STEP - 1)) === STEP - 1) yield;
    entries[i] = kept[order[i]];
  }
  return entries;
}

// Whole numbers up to this are exact in a double.
const EXACT = 2 ** 53;

// The positions of `values` (finite numbers) in order: directories first, then by value in the
// direction asked, equal values in their listing order. A sort with a comparator calls back into
// script some 3.5 million times for 200,000 entries, a long pause of the page. Sizes and times are
// whole numbers of a limited range: each position then packs into one exact number (group, value
// from the smallest, position) that the engine's own numeric sort orders without calling back.
// Other values take a radix sort.
function* numericOrderInSteps(values, dirs, ascending) {
  const n = values.length;
  let min = Infinity;
  let max = -Infinity;
  let whole = true;
  for (let i = 0; i < n; i++) {
    const v = values[i];
    if (v < min) min = v;
    if (v > max) max = v;
    if (whole && !Number.isInteger(v)) whole = false;
  }
  let span = 1;
  while (span < n) span *= 2;
  const range = n === 0 ? 1 : max - min + 1;
  if (!whole || 2 * range * span > EXACT) return radixOrder(values, dirs, ascending);
  const packed = new Float64Array(n);
  for (let i = 0; i < n; i++) {
    if ((i & (STEP - 1)) === STEP - 1) yield;
    const rank = ascending ? values[i] - min : max - values[i];
    packed[i] = ((dirs[i] ? 0 : range) + rank) * span + i;
  }
  yield;
  const sorted = yield* sortInSteps(packed);
  const order = new Array(n);
  for (let i = 0; i < n; i++) {
    if ((i & (STEP - 1)) === STEP - 1) yield;
    order[i] = sorted[i] % span;
  }
  return order;
}

// Sorts numbers that are all different: runs of STEP sorted by the engine, then merged pairwise.
function* sortInSteps(numbers) {
  const n = numbers.length;
  for (let start = 0; start < n; start += STEP) {
    numbers.subarray(start, Math.min(n, start + STEP)).sort();
    yield;
  }
  let from = numbers;
  let to = new Float64Array(n);
  for (let width = STEP; width < n; width *= 2) {
    for (let start = 0; start < n; start += 2 * width) {
      const middle = Math.min(start + width, n);
      const end = Math.min(start + 2 * width, n);
      let i = start;
      let j = middle;
      for (let k = start; k < end; k++) {
        if (j >= end || (i < middle && from[i] < from[j])) to[k] = from[i++];
        else to[k] = from[j++];
        if ((k & (STEP - 1)) === STEP - 1) yield;
      }
    }
    [from, to] = [to, from];
  }
  return from;
}

const LITTLE_ENDIAN = new Uint8Array(new Uint16Array([1]).buffer)[0] === 1;
const DIGIT_BITS = 16;
const DIGITS = 1 << DIGIT_BITS;

// numericOrder for any finite numbers: four stable counting passes of 16 bits over each value's 64
// bits, turned so that they order as the numbers do (and inverted for a descending order, which
// keeps ties in listing order). A pass whose digit is the same for every value is skipped.
function radixOrder(values, dirs, ascending) {
  const n = values.length;
  const wide = new Float64Array(n);
  // -0 and 0 are one value, as they compare.
  for (let i = 0; i < n; i++) wide[i] = values[i] === 0 ? 0 : values[i];
  const words = new Uint32Array(wide.buffer);
  const loAt = LITTLE_ENDIAN ? 0 : 1;
  const hiAt = 1 - loAt;
  const his = new Uint32Array(n);
  const los = new Uint32Array(n);
  const flip = ascending ? 0 : 0xffffffff;
  for (let i = 0; i < n; i++) {
    let hi = words[2 * i + hiAt];
    let lo = words[2 * i + loAt];
    // Negative numbers: all bits inverted (larger magnitude first); others: the sign bit set.
    if (hi & 0x80000000) {
      hi = ~hi;
      lo = ~lo;
    } else {
      hi |= 0x80000000;
    }
    his[i] = (hi ^ flip) >>> 0;
    los[i] = (lo ^ flip) >>> 0;
  }
  let order = new Uint32Array(n);
  for (let i = 0; i < n; i++) order[i] = i;
  let spare = new Uint32Array(n);
  const counts = new Uint32Array(DIGITS);
  for (let pass = 0; pass < 4; pass++) {
    const keys = pass < 2 ? los : his;
    const shift = (pass % 2) * DIGIT_BITS;
    counts.fill(0);
    for (let i = 0; i < n; i++) counts[(keys[i] >>> shift) & (DIGITS - 1)] += 1;
    if (n === 0 || counts[(keys[0] >>> shift) & (DIGITS - 1)] === n) continue;
    let sum = 0;
    for (let d = 0; d < DIGITS; d++) {
      const c = counts[d];
      counts[d] = sum;
      sum += c;
    }
    for (let j = 0; j < n; j++) {
      const i = order[j];
      spare[counts[(keys[i] >>> shift) & (DIGITS - 1)]++] = i;
    }
    [order, spare] = [spare, order];
  }
  const result = new Array(n);
  let at = 0;
  for (let j = 0; j < n; j++) if (dirs[order[j]]) result[at++] = order[j];
  for (let j = 0; j < n; j++) if (!dirs[order[j]]) result[at++] = order[j];
  return result;
}

// A click on a column header: the same key flips the direction; a new key
// starts ascending for names and descending (largest, newest) otherwise.
export function nextSort({ key, ascending }, clicked) {
  if (clicked === key) return { key, ascending: !ascending };
  return { key: clicked, ascending: clicked === 'name' };
}

// The crumbs of an absolute path: "/" and then one per component, each with
// the path up to it. Anything else is a single crumb of its own.
export function breadcrumbs(path) {
  const text = asText(path);
  if (text === '') return [];
  if (!text.startsWith('/')) return [{ label: text, path: text }];
  const crumbs = [{ label: '/', path: '/' }];
  let prefix = '';
  for (const part of text.split('/')) {
    if (part === '') continue;
    prefix += `/${part}`;
    crumbs.push({ label: part, path: prefix });
  }
  return crumbs;
}

// Which copies of each duplicate group are picked for the trash.
import { asList, asNumber, asRecord, asText } from '../lib/shape.js';
import { allSelected } from '../lib/selection.js';

export function groupFiles(group) {
  return asList(asRecord(group)?.files).filter((file) => asRecord(file) !== null);
}

// After a scan: every file the back end did not mark as the original.
export function preselect(groups) {
  const picked = new Set();
  for (const group of groups) {
    for (const file of groupFiles(group)) if (file.is_original !== true) picked.add(asText(file.path));
  }
  return picked;
}

// Everything but the first file of each group after ordering it; the sort is
// stable, so files of equal (or unknown) time keep the order received.
function keepOnePer(groups, order) {
  const picked = new Set();
  for (const group of groups) {
    const files = order ? [...groupFiles(group)].sort(order) : groupFiles(group);
    for (const file of files.slice(1)) picked.add(asText(file.path));
  }
  return picked;
}

const time = (file) => asNumber(file.modified);

export const PRESETS = {
  keepFirst: (groups) => keepOnePer(groups, null),
  keepNewest: (groups) => keepOnePer(groups, (a, b) => time(b) - time(a)),
  keepOldest: (groups) => keepOnePer(groups, (a, b) => time(a) - time(b)),
};

// Groups of which the selection would leave no copy outside the trash.
export function groupsLosingEveryCopy(groups, selection) {
  let count = 0;
  for (const group of groups) {
    const paths = groupFiles(group).map((file) => asText(file.path));
    if (allSelected(selection, paths)) count += 1;
  }
  return count;
}

// Bytes of the selected paths, each path counted once.
export function selectedBytes(groups, selection) {
  const sizes = new Map();
  for (const group of groups) {
    for (const file of groupFiles(group)) {
      const path = asText(file.path);
      if (selection.has(path)) sizes.set(path, asNumber(file.size, asNumber(group.size)));
    }
  }
  let total = 0;
  for (const size of sizes.values()) total += size;
  return total;
}

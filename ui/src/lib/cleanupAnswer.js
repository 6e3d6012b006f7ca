// What the user is told after `execute_cleanup`: the answer's own count of
// removed items (not the number asked for), and a warning when some paths
// could not be moved, since the command itself succeeds even then.
import { asList, asNumber, asRecord, asText } from './shape.js';
import { formatBytes } from './format.js';

export function readCleanupAnswer(answer) {
  const record = asRecord(answer);
  const removed = asNumber(record?.items_removed_count);
  const freedBytes = asNumber(record?.freed_bytes);
  return {
    removed,
    freedBytes,
    freedReadable: asText(record?.freed_readable, formatBytes(freedBytes)),
    failed: asList(record?.errors).length,
  };
}

// The warning toast's text, or null when every path went through.
export function cleanupWarning(failed) {
  if (!(failed > 0)) return null;
  return failed === 1
    ? '1 item could not be moved to Trash'
    : `${failed} items could not be moved to Trash`;
}

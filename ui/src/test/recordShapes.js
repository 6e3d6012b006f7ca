// Holds a sample answer to the keys of the back-end record it stands for: every key the record
// writes, and no other. The keys and their C++ types come from recordKeys.json, which
// build-support/record-keys.js reads out of the records' sources.
import RECORD_KEYS from './recordKeys.json' with { type: 'json' };

export { RECORD_KEYS };

// What each command answers: a record's name, or [name] for a list of them. Commands absent here
// answer null, a number or text.
export const COMMAND_RECORDS = {
  get_storage_overview: 'StorageOverview',
  get_mount_points: ['DriveInfo'],
  list_directory: 'DirectoryListing',
  get_large_files: ['LargeFileItem'],
  get_large_folders: ['LargeFolderItem'],
  find_duplicates: ['DuplicateGroup'],
  get_treemap_data: 'TreemapNode',
  start_storage_scan: 'StorageScanResult',
  scan_cleanup_candidates: 'CleanupScanResult',
  execute_cleanup: 'CleanupActionResult',
  get_trash_items: 'TrashOverview',
  get_installed_applications: ['InstalledApp'],
  get_application_leftovers: ['AppLeftoverCandidate'],
  get_startup_applications: ['StartupItem'],
  get_cpu_usage: 'CpuUsageInfo',
  get_memory_usage: 'MemoryUsageInfo',
  get_network_stats: 'NetworkStatsInfo',
  get_processes: ['ProcessItem'],
  get_disk_io_stats_cmd: 'DiskIoInfo',
  get_system_info: 'SystemInfoData',
  get_hardware_info: 'HardwareInfoData',
  get_storage_health: 'StorageHealthData',
};

// The payload of each event the back end sends.
export const EVENT_RECORDS = { 'scan-progress': 'ScanProgressEvent' };

const isObject = (value) => value !== null && typeof value === 'object' && !Array.isArray(value);

// The record a field of this C++ type holds (alone, optional or in a list), or null.
function heldRecord(cppType) {
  const name = /^(?:std::(?:optional|vector)<)?(\w+)>?$/.exec(cppType)?.[1];
  return name && Object.hasOwn(RECORD_KEYS, name) ? name : null;
}

// "where: lacks x" / "where: has x, which the record lacks" for `value` as a `type` (or a list of
// them when `type` is [name]). Null stands for an absent record and is not looked into.
export function shapeFaults(type, value, where = 'answer') {
  if (Array.isArray(type)) {
    if (!Array.isArray(value)) return value === null ? [] : [`${where}: not a list`];
    return value.flatMap((item, i) => shapeFaults(type[0], item, `${where}[${i}]`));
  }
  if (value === null) return [];
  const keys = RECORD_KEYS[type];
  if (!keys) return [`${where}: no record named ${type}`];
  if (!isObject(value)) return [`${where}: not a record (${type})`];
  const faults = [];
  for (const key of Object.keys(keys)) {
    if (!Object.hasOwn(value, key)) faults.push(`${where}: lacks ${key} (${type})`);
  }
  for (const key of Object.keys(value)) {
    if (!Object.hasOwn(keys, key)) {
      faults.push(`${where}: has ${key}, which ${type} lacks`);
      continue;
    }
    const held = heldRecord(keys[key]);
    if (held === null) continue;
    const inner = `${where}.${key}`;
    faults.push(...shapeFaults(keys[key].startsWith('std::vector<') ? [held] : held, value[key], inner));
  }
  return faults;
}

// What the back end sends for a field it never set: its type's empty value.
function unsetValue(cppType) {
  if (cppType.startsWith('std::optional<')) return null;
  if (cppType === 'std::string') return '';
  if (cppType === 'bool') return false;
  if (cppType.startsWith('std::vector<')) return [];
  if (cppType.startsWith('std::map<')) return {};
  const fixed = /^std::array<\w+, (\d+)>$/.exec(cppType);
  if (fixed) return new Array(Number(fixed[1])).fill(0);
  const held = heldRecord(cppType);
  return held ? sampleRecord(held) : 0;
}

// A `type` record as the back end would send it with only `fields` set; a field the record lacks
// throws.
export function sampleRecord(type, fields = {}) {
  const keys = RECORD_KEYS[type];
  if (!keys) throw new Error(`no record named ${type}`);
  const stray = Object.keys(fields).filter((key) => !Object.hasOwn(keys, key));
  if (stray.length > 0) throw new Error(`${type} has no ${stray.join(', ')}`);
  return Object.fromEntries(
    Object.entries(keys).map(([key, cppType]) => [key, Object.hasOwn(fields, key) ? fields[key] : unsetValue(cppType)]),
  );
}

// Faults of an answer to `command`; none for a command that answers no record.
export function answerFaults(command, answer) {
  const type = COMMAND_RECORDS[command];
  return type === undefined ? [] : shapeFaults(type, answer, command);
}

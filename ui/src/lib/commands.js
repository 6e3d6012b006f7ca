// Every back-end command the host answers, one function each, in the back
// end's own grouping. Each sends the command's name and its arguments object
// through the bridge and returns the bridge's promise: the answer, or a
// rejection carrying the back end's error text.
//
// The argument objects are built here, with the wire's key names in a fixed
// order, so every caller sends the same bytes. Options the page never sends
// (the leftovers' `appName` filter) are left out rather than sent as
// undefined.
import { invokeCommand } from './bridge.js';

function command(name, argsOf) {
  const call = (...params) => invokeCommand(name, argsOf(...params));
  // The wire name, for messages and for views that list what they poll.
  call.commandName = name;
  return call;
}

const noArgs = () => ({});

// ---- Storage: files and folders ----
// A null path lists the home folder and reports where it is.
export const listDirectory = command('list_directory', (path) => ({ path }));
export const openFile = command('open_file', (path) => ({ path }));
export const revealPath = command('reveal_path', (path) => ({ path }));
export const deleteFileSafely = command('delete_file_safely', ({ path, permanent }) => ({ path, permanent }));

// ---- Storage: the deep scan and its controls ----
export const startStorageScan = command('start_storage_scan', ({ targetPath, maxDepth, scanHidden, excludedPaths }) => ({
  targetPath,
  maxDepth,
  scanHidden,
  excludedPaths,
}));
export const pauseStorageScan = command('pause_storage_scan', noArgs);
export const resumeStorageScan = command('resume_storage_scan', noArgs);
export const cancelStorageScan = command('cancel_storage_scan', noArgs);

// ---- Storage: overview, treemap and finders ----
export const getStorageOverview = command('get_storage_overview', noArgs);
export const getTreemapData = command('get_treemap_data', ({ targetPath, maxDepth }) => ({ targetPath, maxDepth }));
export const getLargeFiles = command('get_large_files', ({ targetPath, minSizeBytes, limit }) => ({
  targetPath,
  minSizeBytes,
  limit,
}));
export const getLargeFolders = command('get_large_folders', ({ targetPath, limit }) => ({ targetPath, limit }));
export const findDuplicates = command('find_duplicates', ({ targetPath, minSizeBytes }) => ({ targetPath, minSizeBytes }));

// ---- Maintenance: cleanup and trash ----
export const scanCleanupCandidates = command('scan_cleanup_candidates', noArgs);
export const executeCleanup = command('execute_cleanup', ({ items, moveToTrash }) => ({ items, moveToTrash }));
export const getTrashItems = command('get_trash_items', noArgs);
export const restoreTrashItem = command('restore_trash_item', (trashId) => ({ trashId }));
export const emptyTrash = command('empty_trash', noArgs);

// ---- Maintenance: applications and autostart ----
export const getInstalledApplications = command('get_installed_applications', noArgs);
export const getApplicationLeftovers = command('get_application_leftovers', noArgs);
export const getStartupApplications = command('get_startup_applications', noArgs);
export const toggleStartupApplication = command('toggle_startup_application', ({ filePath, enable }) => ({
  filePath,
  enable,
}));

// ---- Monitoring ----
export const getCpuUsage = command('get_cpu_usage', noArgs);
export const getMemoryUsage = command('get_memory_usage', noArgs);
export const getNetworkStats = command('get_network_stats', noArgs);
export const getDiskIoStats = command('get_disk_io_stats_cmd', noArgs);
export const getProcesses = command('get_processes', noArgs);
export const killProcess = command('kill_process', ({ pid, force }) => ({ pid, force }));

// ---- Health ----
export const getSystemInfo = command('get_system_info', noArgs);
export const getHardwareInfo = command('get_hardware_info', noArgs);
export const getStorageHealth = command('get_storage_health', noArgs);

export const QUICK_SEARCH_ENTRIES = [
  { id: 'overview', title: 'Dashboard & Overview', category: 'Views', icon: 'overview', keywords: 'home dashboard storage status' },
  { id: 'storage', title: 'Storage Analyzer', category: 'Storage', icon: 'storage', keywords: 'disk scan filesystem folders' },
  { id: 'treemap', title: 'Interactive Treemap', category: 'Storage', icon: 'treemap', keywords: 'visual tree rectangles drilldown' },
  { id: 'explorer', title: 'File Explorer', category: 'Storage', icon: 'folder', keywords: 'browse files inspect directories' },
  { id: 'large-files', title: 'Large File Finder', category: 'Cleanup', icon: 'large-files', keywords: 'gigabytes big files iso archives' },
  { id: 'large-folders', title: 'Large Folder Finder', category: 'Cleanup', icon: 'folder', keywords: 'huge directories heavy space' },
  { id: 'duplicates', title: 'Duplicate File Finder', category: 'Cleanup', icon: 'duplicates', keywords: 'identical sha256 hash copies reclaim' },
  { id: 'applications', title: 'Application Manager', category: 'Apps', icon: 'apps', keywords: 'installed software flatpak snap debian packages' },
  { id: 'leftovers', title: 'Application Leftovers', category: 'Apps', icon: 'leftovers', keywords: 'orphaned cache config residual files' },
  { id: 'cache', title: 'Cache Analyzer', category: 'Cleanup', icon: 'cache', keywords: 'temporary thumbnails pip browser cache' },
  { id: 'downloads', title: 'Downloads Analyzer', category: 'Cleanup', icon: 'downloads', keywords: 'old downloads installers archives' },
  { id: 'trash', title: 'Trash Manager', category: 'Storage', icon: 'trash', keywords: 'empty restore freedesktop trash bin' },
  { id: 'cleanup', title: 'Central Cleanup Hub', category: 'Cleanup', icon: 'cleanup', keywords: 'reclaim safe items clean system' },
  { id: 'cpu', title: 'CPU Monitor', category: 'Performance', icon: 'cpu', keywords: 'processor load cores usage frequency' },
  { id: 'memory', title: 'Memory / RAM Monitor', category: 'Performance', icon: 'ram', keywords: 'swap available cached memory' },
  { id: 'network', title: 'Network Activity', category: 'Performance', icon: 'network', keywords: 'bandwidth download upload speed interface' },
  { id: 'processes', title: 'Process Task Manager', category: 'Performance', icon: 'processes', keywords: 'running tasks kill pid cpu mem' },
  { id: 'startup', title: 'Startup Applications', category: 'System', icon: 'startup', keywords: 'autostart boot systemd services' },
  { id: 'system-info', title: 'System Information', category: 'System', icon: 'system', keywords: 'distro kernel uptime architecture os' },
  { id: 'hardware', title: 'Hardware Information', category: 'System', icon: 'hardware', keywords: 'gpu cpu specs battery ram' },
  { id: 'health', title: 'Storage Health & SMART', category: 'System', icon: 'health', keywords: 'smart temperature drive status diagnostics' },
  { id: 'history', title: 'Scan & Cleanup History', category: 'Utilities', icon: 'history', keywords: 'audit logs past cleanups reports' },
  { id: 'settings', title: 'Preferences & Settings', category: 'Utilities', icon: 'settings', keywords: 'privacy theme appearance exclusions logs' },
];

// An entry matches when its title, category or keywords hold the query as
// typed (not trimmed), ignoring case; a blank query shows everything.
export function filterEntries(query, entries = QUICK_SEARCH_ENTRIES) {
  const text = typeof query === 'string' ? query : '';
  if (text.trim() === '') return entries;
  const needle = text.toLowerCase();
  return entries.filter(
    (e) =>
      e.title.toLowerCase().includes(needle) ||
      e.category.toLowerCase().includes(needle) ||
      e.keywords.toLowerCase().includes(needle),
  );
}

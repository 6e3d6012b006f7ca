// Every view the shell can show, in sidebar order, and all that is known of
// it: its id, the component the shell mounts, its sidebar group, label, badge
// and icon, the header's title and subtitle, and its quick-search entry
// (title, category and keywords; `before` places an entry ahead of another
// view's where the quick search lists them in another order than the sidebar).
//
// Adding a view: write its component (one file per view, default export) and
// add a row here; nothing else in the shell changes.
//  - The shell mounts the component afresh each time its id is chosen (keyed
//    by the id), so a view loads its data on mount and forgets it when left;
//    only the store survives a change of view. Several ids may share one
//    component (the cpu, memory and network monitors).
//  - Props: OverviewView gets { storageOverview, onStartScan, isScanning };
//    StorageView gets { onScanComplete } (call it with the StorageScanResult);
//    every other view gets none and uses the store and the commands itself.
//  - A view does not draw its own page title: the header shows the row's.
//  - Shared pieces:
//      ../lib/commands.js  one function per back-end command
//      ../lib/bridge.js    listenToEvent(name, handler) for back-end events
//      ../lib/store.js     useAppStore() -> { appState, setAppState }, setAppState,
//                          showToast(message, kind), recordHistory(type, summary, bytes)
//      ../lib/useLatestRequest.js, ../lib/usePolling.js, ../lib/useCommandReport.js
//                          the request hooks: only the newest answer is shown
//      ../lib/format.js    formatBytes, formatDate, formatUptime
//      ../lib/shape.js     asRecord / asList / asNumber / asText: read answers
//                          through these so a wrong shape shows an empty state
//                          instead of crashing
//      ../widgets/         Icon, ProgressBar, Sparkline, EmptyState, ConfirmDialog,
//                          StatusBadge, RevealButton
//  - No raw HTML built from data anywhere; React text only.
import OverviewView from '../views/OverviewView.jsx';
import StorageView from '../views/StorageView.jsx';
import TreemapView from '../views/TreemapView.jsx';
import ExplorerView from '../views/ExplorerView.jsx';
import LargeFilesView from '../views/LargeFilesView.jsx';
import LargeFoldersView from '../views/LargeFoldersView.jsx';
import DuplicatesView from '../views/DuplicatesView.jsx';
import ApplicationsView from '../views/ApplicationsView.jsx';
import LeftoversView from '../views/LeftoversView.jsx';
import CacheView from '../views/CacheView.jsx';
import DownloadsView from '../views/DownloadsView.jsx';
import TrashView from '../views/TrashView.jsx';
import CleanupView from '../views/CleanupView.jsx';
import MonitorView from '../views/MonitorView.jsx';
import ProcessesView from '../views/ProcessesView.jsx';
import StartupView from '../views/StartupView.jsx';
import HardwareView from '../views/HardwareView.jsx';
import HealthView from '../views/HealthView.jsx';
import SystemInfoView from '../views/SystemInfoView.jsx';
import HistoryView from '../views/HistoryView.jsx';
import SettingsView from '../views/SettingsView.jsx';

export const VIEW_TABLE = [
  {
    id: 'overview', component: OverviewView,
    group: 'Overview', label: 'Overview', icon: 'overview',
    title: 'System Overview', subtitle: 'Storage state & machine performance',
    search: { title: 'Dashboard & Overview', category: 'Views', keywords: 'home dashboard storage status' },
  },
  {
    id: 'storage', component: StorageView,
    group: 'Storage & Analysis', label: 'Storage Analyzer', icon: 'storage',
    title: 'Storage Analyzer', subtitle: 'Deep filesystem inspection & category distribution',
    search: { title: 'Storage Analyzer', category: 'Storage', keywords: 'disk scan filesystem folders' },
  },
  {
    id: 'treemap', component: TreemapView,
    group: 'Storage & Analysis', label: 'Disk Treemap', icon: 'treemap',
    title: 'Interactive Disk Treemap', subtitle: 'Visual hierarchical space explorer',
    search: { title: 'Interactive Treemap', category: 'Storage', keywords: 'visual tree rectangles drilldown' },
  },
  {
    id: 'explorer', component: ExplorerView,
    group: 'Storage & Analysis', label: 'File Explorer', icon: 'folder',
    title: 'File Explorer', subtitle: 'Integrated disk browser & inspector',
    search: { title: 'File Explorer', category: 'Storage', keywords: 'browse files inspect directories' },
  },
  {
    id: 'large-files', component: LargeFilesView,
    group: 'Storage & Analysis', label: 'Large Files', icon: 'large-files',
    title: 'Large File Finder', subtitle: 'Identify high-capacity videos, archives & disk images',
    search: { title: 'Large File Finder', category: 'Cleanup', keywords: 'gigabytes big files iso archives' },
  },
  {
    id: 'large-folders', component: LargeFoldersView,
    group: 'Storage & Analysis', label: 'Large Folders', icon: 'folder',
    title: 'Large Folder Finder', subtitle: 'Analyze heaviest directory structures',
    search: { title: 'Large Folder Finder', category: 'Cleanup', keywords: 'huge directories heavy space' },
  },
  {
    id: 'duplicates', component: DuplicatesView,
    group: 'Storage & Analysis', label: 'Duplicate Finder', icon: 'duplicates',
    title: 'Duplicate File Finder', subtitle: 'Cryptographic SHA256 duplicate detection',
    search: { title: 'Duplicate File Finder', category: 'Cleanup', keywords: 'identical sha256 hash copies reclaim' },
  },
  {
    id: 'applications', component: ApplicationsView,
    group: 'Applications & Cleanup', label: 'Applications', icon: 'apps',
    title: 'Application Manager', subtitle: 'Manage native, Flatpak & Snap applications',
    search: { title: 'Application Manager', category: 'Apps', keywords: 'installed software flatpak snap debian packages' },
  },
  {
    id: 'leftovers', component: LeftoversView,
    group: 'Applications & Cleanup', label: 'Leftovers', icon: 'leftovers',
    title: 'Application Leftovers', subtitle: 'Identify orphaned cache and configuration remnants',
    search: { title: 'Application Leftovers', category: 'Apps', keywords: 'orphaned cache config residual files' },
  },
  {
    id: 'cache', component: CacheView,
    group: 'Applications & Cleanup', label: 'Cache Analyzer', icon: 'cache',
    title: 'Cache Analyzer', subtitle: 'Safe cache inspection with risk classification',
    search: { title: 'Cache Analyzer', category: 'Cleanup', keywords: 'temporary thumbnails pip browser cache' },
  },
  {
    id: 'downloads', component: DownloadsView,
    group: 'Applications & Cleanup', label: 'Downloads', icon: 'downloads',
    title: 'Downloads Analyzer', subtitle: 'Organize and clean your Downloads directory',
    search: { title: 'Downloads Analyzer', category: 'Cleanup', keywords: 'old downloads installers archives' },
  },
  {
    id: 'trash', component: TrashView,
    group: 'Applications & Cleanup', label: 'Trash', icon: 'trash',
    title: 'Trash Manager', subtitle: 'FreeDesktop trash management & item restoration',
    search: { title: 'Trash Manager', category: 'Storage', keywords: 'empty restore freedesktop trash bin' },
  },
  {
    id: 'cleanup', component: CleanupView,
    group: 'Applications & Cleanup', label: 'Cleanup Center', badge: 'Hub', icon: 'cleanup',
    title: 'Cleanup Center', subtitle: 'Unified safe space reclamation hub',
    search: { title: 'Central Cleanup Hub', category: 'Cleanup', keywords: 'reclaim safe items clean system' },
  },
  {
    id: 'cpu', component: MonitorView,
    group: 'Performance', label: 'CPU Monitor', icon: 'cpu',
    title: 'CPU & Processor Monitor', subtitle: 'Real-time multi-core load & frequencies',
    search: { title: 'CPU Monitor', category: 'Performance', keywords: 'processor load cores usage frequency' },
  },
  {
    id: 'memory', component: MonitorView,
    group: 'Performance', label: 'Memory (RAM)', icon: 'ram',
    title: 'Memory (RAM) Monitor', subtitle: 'Physical memory, cached buffers & swap analysis',
    search: { title: 'Memory / RAM Monitor', category: 'Performance', keywords: 'swap available cached memory' },
  },
  {
    id: 'network', component: MonitorView,
    group: 'Performance', label: 'Network', icon: 'network',
    title: 'Network Activity', subtitle: 'Real-time bandwidth usage & interface statistics',
    search: { title: 'Network Activity', category: 'Performance', keywords: 'bandwidth download upload speed interface' },
  },
  {
    id: 'processes', component: ProcessesView,
    group: 'Performance', label: 'Processes', icon: 'processes',
    title: 'Process Task Manager', subtitle: 'Task management & resource inspection',
    search: { title: 'Process Task Manager', category: 'Performance', keywords: 'running tasks kill pid cpu mem' },
  },
  {
    id: 'startup', component: StartupView,
    group: 'System', label: 'Startup Apps', icon: 'startup',
    title: 'Startup Applications', subtitle: 'Manage desktop autostart programs',
    search: { title: 'Startup Applications', category: 'System', keywords: 'autostart boot systemd services' },
  },
  {
    id: 'hardware', component: HardwareView,
    group: 'System', label: 'Hardware', icon: 'hardware',
    title: 'Hardware Information', subtitle: 'Processor, graphics, memory & battery specifications',
    search: { title: 'Hardware Information', category: 'System', keywords: 'gpu cpu specs battery ram' },
  },
  {
    id: 'health', component: HealthView,
    group: 'System', label: 'Storage Health', icon: 'health',
    title: 'Storage Drive Health', subtitle: 'SMART telemetry & drive status diagnostics',
    search: { title: 'Storage Health & SMART', category: 'System', keywords: 'smart temperature drive status diagnostics' },
  },
  {
    id: 'system-info', component: SystemInfoView,
    group: 'System', label: 'System Info', icon: 'system',
    title: 'System Information', subtitle: 'Operating system & environment details',
    search: { title: 'System Information', category: 'System', keywords: 'distro kernel uptime architecture os', before: 'hardware' },
  },
  {
    id: 'history', component: HistoryView,
    group: 'Preferences', label: 'History', icon: 'history',
    title: 'Audit History', subtitle: 'Local log of previous scans and cleanups',
    search: { title: 'Scan & Cleanup History', category: 'Utilities', keywords: 'audit logs past cleanups reports' },
  },
  {
    id: 'settings', component: SettingsView,
    group: 'Preferences', label: 'Settings', icon: 'settings',
    title: 'Preferences & Settings', subtitle: 'Configure appearance, exclusions & privacy rules',
    search: { title: 'Preferences & Settings', category: 'Utilities', keywords: 'privacy theme appearance exclusions logs' },
  },
];

const BY_ID = new Map(VIEW_TABLE.map((v) => [v.id, v]));

function findView(id) {
  return typeof id === 'string' ? BY_ID.get(id) ?? null : null;
}

// Groups in table order, each with its items in table order.
export function sidebarGroups() {
  const groups = [];
  for (const view of VIEW_TABLE) {
    let group = groups[groups.length - 1];
    if (!group || group.name !== view.group) {
      group = { name: view.group, items: [] };
      groups.push(group);
    }
    group.items.push(view);
  }
  return groups;
}

// The header for a view id; anything that is not a view shows the overview
// under the product name.
export function headerFor(id) {
  const view = findView(id);
  return view ? { title: view.title, subtitle: view.subtitle } : { title: 'Velmora', subtitle: '' };
}

// The component for a view id; any id that is not a view shows the overview.
export function viewComponentFor(id) {
  return (findView(id) ?? BY_ID.get('overview')).component;
}

// The quick search's entries: { id, title, category, icon, keywords } in
// table order, but for an entry placed `before` an earlier row's.
export function quickSearchEntries() {
  const entries = [];
  for (const { id, icon, search } of VIEW_TABLE) {
    const { title, category, keywords, before } = search;
    const entry = { id, title, category, icon, keywords };
    const at = before ? entries.findIndex((e) => e.id === before) : -1;
    if (at >= 0) entries.splice(at, 0, entry);
    else entries.push(entry);
  }
  return entries;
}

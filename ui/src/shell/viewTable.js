// Every view the shell can show, in sidebar order: its group, label, icon and
// the header's title and subtitle.
export const VIEW_TABLE = [
  { id: 'overview', group: 'Overview', label: 'Overview', icon: 'overview', title: 'System Overview', subtitle: 'Storage state & machine performance' },
  { id: 'storage', group: 'Storage & Analysis', label: 'Storage Analyzer', icon: 'storage', title: 'Storage Analyzer', subtitle: 'Deep filesystem inspection & category distribution' },
  { id: 'treemap', group: 'Storage & Analysis', label: 'Disk Treemap', icon: 'treemap', title: 'Interactive Disk Treemap', subtitle: 'Visual hierarchical space explorer' },
  { id: 'explorer', group: 'Storage & Analysis', label: 'File Explorer', icon: 'folder', title: 'File Explorer', subtitle: 'Integrated disk browser & inspector' },
  { id: 'large-files', group: 'Storage & Analysis', label: 'Large Files', icon: 'large-files', title: 'Large File Finder', subtitle: 'Identify high-capacity videos, archives & disk images' },
  { id: 'large-folders', group: 'Storage & Analysis', label: 'Large Folders', icon: 'folder', title: 'Large Folder Finder', subtitle: 'Analyze heaviest directory structures' },
  { id: 'duplicates', group: 'Storage & Analysis', label: 'Duplicate Finder', icon: 'duplicates', title: 'Duplicate File Finder', subtitle: 'Cryptographic SHA256 duplicate detection' },
  { id: 'applications', group: 'Applications & Cleanup', label: 'Applications', icon: 'apps', title: 'Application Manager', subtitle: 'Manage native, Flatpak & Snap applications' },
  { id: 'leftovers', group: 'Applications & Cleanup', label: 'Leftovers', icon: 'leftovers', title: 'Application Leftovers', subtitle: 'Identify orphaned cache and configuration remnants' },
  { id: 'cache', group: 'Applications & Cleanup', label: 'Cache Analyzer', icon: 'cache', title: 'Cache Analyzer', subtitle: 'Safe cache inspection with risk classification' },
  { id: 'downloads', group: 'Applications & Cleanup', label: 'Downloads', icon: 'downloads', title: 'Downloads Analyzer', subtitle: 'Organize and clean your Downloads directory' },
  { id: 'trash', group: 'Applications & Cleanup', label: 'Trash', icon: 'trash', title: 'Trash Manager', subtitle: 'FreeDesktop trash management & item restoration' },
  { id: 'cleanup', group: 'Applications & Cleanup', label: 'Cleanup Center', badge: 'Hub', icon: 'cleanup', title: 'Cleanup Center', subtitle: 'Unified safe space reclamation hub' },
  { id: 'cpu', group: 'Performance', label: 'CPU Monitor', icon: 'cpu', title: 'CPU & Processor Monitor', subtitle: 'Real-time multi-core load & frequencies' },
  { id: 'memory', group: 'Performance', label: 'Memory (RAM)', icon: 'ram', title: 'Memory (RAM) Monitor', subtitle: 'Physical memory, cached buffers & swap analysis' },
  { id: 'network', group: 'Performance', label: 'Network', icon: 'network', title: 'Network Activity', subtitle: 'Real-time bandwidth usage & interface statistics' },
  { id: 'processes', group: 'Performance', label: 'Processes', icon: 'processes', title: 'Process Task Manager', subtitle: 'Task management & resource inspection' },
  { id: 'startup', group: 'System', label: 'Startup Apps', icon: 'startup', title: 'Startup Applications', subtitle: 'Manage desktop autostart programs' },
  { id: 'hardware', group: 'System', label: 'Hardware', icon: 'hardware', title: 'Hardware Information', subtitle: 'Processor, graphics, memory & battery specifications' },
  { id: 'health', group: 'System', label: 'Storage Health', icon: 'health', title: 'Storage Drive Health', subtitle: 'SMART telemetry & drive status diagnostics' },
  { id: 'system-info', group: 'System', label: 'System Info', icon: 'system', title: 'System Information', subtitle: 'Operating system & environment details' },
  { id: 'history', group: 'Preferences', label: 'History', icon: 'history', title: 'Audit History', subtitle: 'Local log of previous scans and cleanups' },
  { id: 'settings', group: 'Preferences', label: 'Settings', icon: 'settings', title: 'Preferences & Settings', subtitle: 'Configure appearance, exclusions & privacy rules' },
];

const BY_ID = new Map(VIEW_TABLE.map((v) => [v.id, v]));

export function findView(id) {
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

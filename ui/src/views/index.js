// The view registry: which component the shell mounts for each view id.
//
// How to add a view (one file per view, no change to the shell needed):
//  - Add the component file and an entry below, keeping
//    its default export. The shell mounts it afresh each time
//    its id is chosen (keyed by the id), so a view loads its data on mount and
//    forgets it when left; only the store survives a change of view.
//  - Props: OverviewView gets { storageOverview, onStartScan, isScanning };
//    StorageView gets { onScanComplete } (call it with the StorageScanResult);
//    every other view gets none and uses the store and the bridge itself.
//  - Header title and subtitle, sidebar label and icon come from
//    ../shell/viewTable.js; a view does not draw its own page title.
//  - Shared pieces:
//      ../lib/bridge.js   invokeCommand(name, args), listenToEvent(name, handler)
//      ../lib/store.js    useAppStore() -> { appState, setAppState }, setAppState,
//                         showToast(message, kind), recordHistory(type, summary, bytes)
//      ../lib/format.js   formatBytes, formatDate, formatUptime
//      ../lib/shape.js    asRecord / asList / asNumber / asText: read answers
//                         through these so a wrong shape (the mock's [] too)
//                         shows an empty state instead of crashing
//      ../widgets/        Icon, ProgressBar, Sparkline, EmptyState, ConfirmDialog,
//                         StatusBadge (variants safe, review, danger, neutral)
//  - No raw HTML built from data anywhere; React text only (src/sources.test.js
//    checks the sources).
//  - Tests: put `<View>.test.jsx` beside the view (Vitest + Testing Library,
//    jsdom); mock the bridge with vi.mock('../lib/bridge.js', ...). Page tests
//    run in Chromium from ui/e2e/ against the built page with a fake host
//    (ui/e2e/support/fake-host.js answers from per-test fixtures).
import OverviewView from './OverviewView.jsx';
import StorageView from './StorageView.jsx';
import TreemapView from './TreemapView.jsx';
import ExplorerView from './ExplorerView.jsx';
import LargeFilesView from './LargeFilesView.jsx';
import LargeFoldersView from './LargeFoldersView.jsx';
import DuplicatesView from './DuplicatesView.jsx';
import ApplicationsView from './ApplicationsView.jsx';
import LeftoversView from './LeftoversView.jsx';
import CacheView from './CacheView.jsx';
import DownloadsView from './DownloadsView.jsx';
import TrashView from './TrashView.jsx';
import CleanupView from './CleanupView.jsx';
import MonitorView from './MonitorView.jsx';
import ProcessesView from './ProcessesView.jsx';
import StartupView from './StartupView.jsx';
import HardwareView from './HardwareView.jsx';
import HealthView from './HealthView.jsx';
import SystemInfoView from './SystemInfoView.jsx';
import HistoryView from './HistoryView.jsx';
import SettingsView from './SettingsView.jsx';

export const VIEW_COMPONENTS = {
  overview: OverviewView,
  storage: StorageView,
  treemap: TreemapView,
  explorer: ExplorerView,
  'large-files': LargeFilesView,
  'large-folders': LargeFoldersView,
  duplicates: DuplicatesView,
  applications: ApplicationsView,
  leftovers: LeftoversView,
  cache: CacheView,
  downloads: DownloadsView,
  trash: TrashView,
  cleanup: CleanupView,
  cpu: MonitorView,
  memory: MonitorView,
  network: MonitorView,
  processes: ProcessesView,
  startup: StartupView,
  hardware: HardwareView,
  health: HealthView,
  'system-info': SystemInfoView,
  history: HistoryView,
  settings: SettingsView,
};

// Any id that is not a view shows the overview.
export function viewComponentFor(id) {
  return Object.prototype.hasOwnProperty.call(VIEW_COMPONENTS, id) ? VIEW_COMPONENTS[id] : OverviewView;
}

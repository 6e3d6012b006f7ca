import { memo } from 'react';
import {
  Activity, Brush, CalendarCheck, Check, ChevronDown, ChevronRight, Circle, Clock, Copy, Cpu, Download,
  ExternalLink, File, FilePlus, Folder, Grid2x2, HardDrive, Info, Layers, LayoutGrid, MemoryStick, Moon,
  Power, RefreshCw, Search, Server, Settings, Shield, Sparkles, Sun, Terminal, Trash2, TriangleAlert, Upload, X,
} from 'lucide-react';

// Names the interface draws by, with their alternative names.
export const ICONS = {
  overview: LayoutGrid,
  dashboard: LayoutGrid,
  storage: HardDrive,
  'hard-drive': HardDrive,
  treemap: Grid2x2,
  grid: Grid2x2,
  folder: Folder,
  file: File,
  'large-files': FilePlus,
  duplicates: Copy,
  copy: Copy,
  apps: Layers,
  layers: Layers,
  leftovers: CalendarCheck,
  'archive-restore': CalendarCheck,
  cache: Sparkles,
  sparkles: Sparkles,
  downloads: Download,
  download: Download,
  trash: Trash2,
  cleanup: Brush,
  brush: Brush,
  cpu: Cpu,
  ram: MemoryStick,
  memory: MemoryStick,
  network: Activity,
  activity: Activity,
  processes: Terminal,
  terminal: Terminal,
  startup: Power,
  power: Power,
  system: Info,
  info: Info,
  hardware: Server,
  health: Shield,
  shield: Shield,
  history: Clock,
  clock: Clock,
  settings: Settings,
  search: Search,
  refresh: RefreshCw,
  check: Check,
  close: X,
  x: X,
  alert: TriangleAlert,
  warning: TriangleAlert,
  'chevron-right': ChevronRight,
  'chevron-down': ChevronDown,
  external: ExternalLink,
  export: Upload,
  sun: Sun,
  moon: Moon,
};

// Drawn afresh only when its props change: lists draw many, mostly the same from one render to the
// next.
function Icon({ name, size = 16, className = '', color = 'currentColor' }) {
  const Drawing = Object.prototype.hasOwnProperty.call(ICONS, name) ? ICONS[name] : Circle;
  return (
    <Drawing
      size={size}
      color={color}
      strokeWidth={2}
      strokeLinecap="round"
      strokeLinejoin="round"
      fill="none"
      className={className}
      data-icon={Object.prototype.hasOwnProperty.call(ICONS, name) ? name : 'unknown'}
      aria-hidden="true"
    />
  );
}

export default memo(Icon);

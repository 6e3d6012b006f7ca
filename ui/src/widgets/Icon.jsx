import { memo } from 'react';
import {
  Activity, Brush, CalendarCheck, Check, ChevronDown, ChevronRight, Circle, Clock, Copy, Cpu, Download,
  ExternalLink, File, FilePlus, Folder, Grid2x2, HardDrive, Info, Layers, LayoutGrid, MemoryStick, Moon,
  Power, RefreshCw, Search, Server, Settings, Shield, Sparkles, Sun, Terminal, Trash2, TriangleAlert, Upload, X,
} from 'lucide-react';
import { __iconData as copyGlyph } from 'lucide-react/icons/copy';
import { __iconData as externalGlyph } from 'lucide-react/icons/external-link';
import { __iconData as fileGlyph } from 'lucide-react/icons/file';
import { __iconData as folderGlyph } from 'lucide-react/icons/folder';
import { __iconData as trashGlyph } from 'lucide-react/icons/trash';
import './Icon.css';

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

// The drawings rows use, as lucide draws them.
const ROW_GLYPHS = {
  copy: copyGlyph,
  external: externalGlyph,
  file: fileGlyph,
  folder: folderGlyph,
  trash: trashGlyph,
};

const escapeAttribute = (value) =>
  String(value).replace(/&/g, '&amp;').replace(/"/g, '&quot;').replace(/</g, '&lt;');

// A drawing as an image address for a CSS mask, made once per name.
const maskAddresses = new Map();
export function glyphMask(name) {
  if (!Object.prototype.hasOwnProperty.call(ROW_GLYPHS, name)) return null;
  let address = maskAddresses.get(name);
  if (address === undefined) {
    const { size = 24, node } = ROW_GLYPHS[name];
    const shapes = node
      .map(([tag, attributes]) => {
        const pairs = Object.entries(attributes)
          .filter(([key]) => key !== 'key')
          .map(([key, value]) => ` ${key}="${escapeAttribute(value)}"`)
          .join('');
        return `<${tag}${pairs}/>`;
      })
      .join('');
    const svg =
      `<svg xmlns="http://www.w3.org/2000/svg" width="${size}" height="${size}" viewBox="0 0 ${size} ${size}" ` +
      `fill="none" stroke="black" stroke-width="2" stroke-linecap="round" stroke-linejoin="round">${shapes}</svg>`;
    address = `url("data:image/svg+xml,${encodeURIComponent(svg)}")`;
    maskAddresses.set(name, address);
  }
  return address;
}

// The same drawing for rows of long lists: one box painted in its colour through the drawing as a
// mask. Every inline SVG is a document of its own to style and lay out, and a list of hundreds of
// thousands of entries redraws its rows' icons at every scroll step. Names without a row drawing
// fall back to the SVG.
export const RowIcon = memo(function RowIcon({ name, size = 16, color = 'currentColor' }) {
  const mask = glyphMask(name);
  if (!mask) return <Icon name={name} size={size} color={color} />;
  return (
    <span
      className="row-icon"
      data-icon={name}
      aria-hidden="true"
      style={{ width: size, height: size, color, WebkitMaskImage: mask, maskImage: mask }}
    />
  );
});

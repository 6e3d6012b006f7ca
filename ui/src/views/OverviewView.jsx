import { useEffect, useState } from 'react';
import Icon from '../widgets/Icon.jsx';
import ProgressBar from '../widgets/ProgressBar.jsx';
import Sparkline, { pushSample } from '../widgets/Sparkline.jsx';
import { getCpuUsage, getMemoryUsage, getNetworkStats, getSystemInfo } from '../lib/commands.js';
import { useMounted } from '../lib/useLatestRequest.js';
import { usePolling } from '../lib/usePolling.js';
import { formatBytes } from '../lib/format.js';
import { setAppState, useAppStore } from '../lib/store.js';
import { asList, asNumber, asRecord, asText } from '../lib/shape.js';
import './OverviewView.css';

const POLL_MS = 2000;
const USED_COLOR = '#e95420';
const OTHER_NAME = 'Other';
// The deep scan's own colour for "Other".
const OTHER_COLOR = '#888888';

const QUICK_ACTIONS = [
  { id: 'storage', title: 'Deep Storage Scan', description: 'Scan files, folders & filetypes', icon: 'storage' },
  { id: 'large-files', title: 'Find Large Files', description: 'Isolate big videos & archives', icon: 'large-files' },
  { id: 'duplicates', title: 'Find Duplicates', description: 'Detect exact hash duplicate files', icon: 'duplicates' },
  { id: 'cleanup', title: 'Cleanup Hub', description: 'Reclaim safe cache & temp space', icon: 'cleanup' },
  { id: 'applications', title: 'Review Apps', description: 'Inspect packages & leftovers', icon: 'apps' },
  { id: 'processes', title: 'Task Manager', description: 'Monitor active processes & memory', icon: 'processes' },
];

function categoryRows(list) {
  return asList(list)
    .map(asRecord)
    .filter(Boolean)
    .map((c) => ({
      name: asText(c.name),
      bytes: asNumber(c.bytes),
      formatted: asText(c.formatted) || formatBytes(asNumber(c.bytes)),
      percentage: asNumber(c.percentage),
      color: asText(c.color),
    }));
}

// What the storage card's bar shows. Only measured figures, and its filled
// part is always the disk's used share: after a deep scan that share is split
// into the scanned categories (each its bytes of the disk) and "Other" for the
// used bytes the scan did not reach, so a scan of one folder on a large disk
// still reads as the disk's usage. Without a scan: the categories the overview
// itself carries, else one "Used" segment. An invented split of the used space
// would pass guesses off as measurements.
export function storageSegments(overview, lastScanResult) {
  const o = asRecord(overview);
  const total = asNumber(o?.total_space);
  const used = asNumber(o?.used_space);
  const scanned = categoryRows(asRecord(lastScanResult)?.categories);
  if (scanned.length > 0) return total > 0 ? scannedShares(scanned, used, total) : scanned;
  const own = categoryRows(o?.categories);
  if (own.length > 0) return own;
  return [
    { name: 'Used', bytes: used, formatted: formatBytes(used), percentage: asNumber(o?.usage_percentage), color: USED_COLOR },
  ];
}

// The scan's own "Other" (files of no known kind) and the used bytes outside
// the scan are one segment: both are used space that no category names.
function scannedShares(scanned, used, total) {
  const covered = scanned.reduce((sum, c) => sum + Math.max(0, c.bytes), 0);
  const rest = Math.max(0, used - covered);
  // A scan can count more than the disk holds (another disk's folder, or the
  // overview from before files were added): its parts then share the used
  // part of the bar instead of running past it.
  const scale = covered > used && covered > 0 ? used / covered : 1;
  const share = (bytes) => ((Math.max(0, bytes) * scale) / total) * 100;
  const rows = scanned.map((c) => ({ ...c, percentage: share(c.bytes) }));
  if (rest <= 0) return rows;
  const other = rows.findIndex((c) => c.name === OTHER_NAME);
  if (other < 0) {
    return [...rows, { name: OTHER_NAME, bytes: rest, formatted: formatBytes(rest), percentage: share(rest), color: OTHER_COLOR }];
  }
  const bytes = scanned[other].bytes + rest;
  rows[other] = { ...rows[other], bytes, formatted: formatBytes(bytes), percentage: share(bytes) };
  return rows;
}

export function loadAverageText(cpu) {
  const record = asRecord(cpu);
  if (!record) return '—';
  const values = asList(record.load_average);
  if (values.length === 0) return '—';
  return values.map((v) => asNumber(v).toFixed(2)).join(', ');
}

function usePerformance() {
  const [systemInfo, setSystemInfo] = useState(null);
  const [cpu, setCpu] = useState(null);
  const [memory, setMemory] = useState(null);
  const [network, setNetwork] = useState(null);
  const [cpuHistory, setCpuHistory] = useState([]);
  const [memoryHistory, setMemoryHistory] = useState([]);

  const isMounted = useMounted();

  useEffect(() => {
    getSystemInfo()
      .then((answer) => {
        if (isMounted()) setSystemInfo(asRecord(answer));
      })
      .catch((error) => console.warn('System info error:', error));
  }, [isMounted]);

  // Polls overlap when the back end is slow; each answer is taken as it
  // arrives. A poll with any failure changes nothing. The first figures come
  // with the first period.
  usePolling(() => {
    Promise.all([getCpuUsage(), getMemoryUsage(), getNetworkStats()])
      .then(([cpuAnswer, memoryAnswer, networkAnswer]) => {
        if (!isMounted()) return;
        const c = asRecord(cpuAnswer);
        const m = asRecord(memoryAnswer);
        const n = asRecord(networkAnswer);
        if (c) {
          setCpu(c);
          setCpuHistory((h) => pushSample(h, asNumber(c.overall_usage)));
        }
        if (m) {
          setMemory(m);
          setMemoryHistory((h) => pushSample(h, asNumber(m.usage_percentage)));
        }
        if (n) setNetwork(n);
      })
      .catch(() => {});
  }, POLL_MS);

  return { systemInfo, cpu, memory, network, cpuHistory, memoryHistory };
}

function SystemStrip({ info }) {
  return (
    <div className="card ov-strip">
      <span>
        OS: <b>{`${asText(info.os_name)} ${asText(info.os_version)}`}</b>
      </span>
      <span>
        Kernel: <span className="font-mono">{asText(info.kernel_version)}</span>
      </span>
      <span>Desktop: {asText(info.desktop_environment)}</span>
      <span className="ov-strip-uptime">
        Uptime: <span className="font-mono">{asText(info.uptime_readable)}</span>
      </span>
    </div>
  );
}

function StorageCard({ overview, lastScanResult, isScanning, onStartScan }) {
  const o = asRecord(overview);
  const used = asNumber(o?.used_space);
  const free = asNumber(o?.free_space);
  const total = asNumber(o?.total_space);
  const percentage = asNumber(o?.usage_percentage);
  const segments = storageSegments(o, lastScanResult);
  return (
    <div className="card ov-storage">
      <div className="ov-card-head">
        <span className="ov-card-label">Root Storage</span>
        <button type="button" className="btn btn-primary btn-sm" disabled={isScanning} onClick={onStartScan}>
          <Icon name="storage" size={13} />
          {isScanning ? 'Scanning...' : 'Scan Storage'}
        </button>
      </div>
      <div className="ov-used">{formatBytes(used)}</div>
      <div className="ov-used-of">{`of ${formatBytes(total)} used (${Math.round(percentage)}%)`}</div>
      <ProgressBar segments={segments} height={10} />
      <div className="ov-legend">
        {segments.map((s, i) => (
          <div key={`${s.name}-${i}`} className="ov-legend-row">
            <span className="ov-dot" style={{ background: s.color || 'var(--accent)' }} />
            <span className="ov-legend-name">{s.name}</span>
            <span className="ov-legend-size font-mono">{s.formatted}</span>
          </div>
        ))}
      </div>
      <div className="ov-free">
        <span>Available Free Space</span>
        <span className="ov-free-value font-mono">{formatBytes(free)}</span>
      </div>
    </div>
  );
}

function PerformanceCard({ cpu, memory, network, cpuHistory, memoryHistory }) {
  const memoryText = `${formatBytes(asNumber(memory?.used_bytes))} / ${formatBytes(asNumber(memory?.total_bytes))}`;
  return (
    <div className="card ov-perf">
      <div className="ov-card-head">
        <span className="ov-card-label">System Performance</span>
        <button type="button" className="btn btn-secondary btn-sm" onClick={() => setAppState({ activeTab: 'cpu' })}>
          Inspect
        </button>
      </div>
      <Sparkline
        data={cpuHistory}
        height={40}
        color="#6366f1"
        min={0}
        max={100}
        label="CPU Load"
        currentValue={`${Math.round(asNumber(cpu?.overall_usage))}%`}
      />
      <Sparkline
        data={memoryHistory}
        height={40}
        color="#10b981"
        min={0}
        max={100}
        label="Memory (RAM)"
        currentValue={memoryText}
      />
      <div className="ov-net">
        <Icon name="network" size={14} color="var(--accent)" />
        <span className="ov-net-label">Network Traffic</span>
        <span className="ov-net-rates font-mono">
          <span>{`↓ ${asText(network?.rx_speed_readable, '0 B/s')}`}</span>
          <span>{`↑ ${asText(network?.tx_speed_readable, '0 B/s')}`}</span>
        </span>
      </div>
      <div className="ov-load">
        <span>Load Average</span>
        <span className="font-mono">{loadAverageText(cpu)}</span>
      </div>
    </div>
  );
}

function DrivesCard({ drives }) {
  return (
    <div className="card">
      <div className="ov-section-title">Mounted Storage Drives &amp; Partitions</div>
      <table className="data-table">
        <thead>
          <tr>
            <th>Device</th>
            <th>Mount Point</th>
            <th>Filesystem</th>
            <th>Used / Total</th>
            <th>Usage</th>
          </tr>
        </thead>
        <tbody>
          {drives.map((d, i) => (
            <tr key={`${asText(d.mount_point)}-${i}`}>
              <td className="ov-drive-name">{asText(d.name)}</td>
              <td className="font-mono">{asText(d.mount_point)}</td>
              <td>{asText(d.file_system)}</td>
              <td className="font-mono">
                {`${formatBytes(asNumber(d.used_space))} / ${formatBytes(asNumber(d.total_space))}`}
              </td>
              <td className="ov-drive-usage">
                <ProgressBar percentage={asNumber(d.usage_percentage)} height={6} />
              </td>
            </tr>
          ))}
        </tbody>
      </table>
    </div>
  );
}

export default function OverviewView({ storageOverview, onStartScan, isScanning }) {
  const { appState } = useAppStore();
  const perf = usePerformance();
  const overview = asRecord(storageOverview);
  const drives = asList(overview?.drives).map(asRecord).filter(Boolean);
  const systemInfo = perf.systemInfo;

  return (
    <div className="ov-view">
      {systemInfo && <SystemStrip info={systemInfo} />}
      <div className="ov-cards">
        <StorageCard
          overview={overview}
          lastScanResult={appState.lastScanResult}
          isScanning={Boolean(isScanning)}
          onStartScan={onStartScan}
        />
        <PerformanceCard {...perf} />
      </div>
      <div>
        <div className="ov-section-title">Quick Actions</div>
        <div className="ov-actions">
          {QUICK_ACTIONS.map((action) => (
            <button
              key={action.id}
              type="button"
              className="card card-hover ov-action"
              onClick={() => setAppState({ activeTab: action.id })}
            >
              <span className="ov-action-icon">
                <Icon name={action.icon} size={16} color="var(--accent)" />
              </span>
              <span className="ov-action-text">
                <span className="ov-action-title">{action.title}</span>
                <span className="ov-action-description">{action.description}</span>
              </span>
            </button>
          ))}
        </div>
      </div>
      {drives.length > 0 && <DrivesCard drives={drives} />}
    </div>
  );
}

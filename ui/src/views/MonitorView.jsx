import { useCallback, useState } from 'react';
import ProgressBar from '../widgets/ProgressBar.jsx';
import Sparkline, { pushSample } from '../widgets/Sparkline.jsx';
import { getCpuUsage, getDiskIoStats, getMemoryUsage, getNetworkStats } from '../lib/commands.js';
import { useLatestRequest } from '../lib/useLatestRequest.js';
import { usePolling } from '../lib/usePolling.js';
import { formatBytes } from '../lib/format.js';
import { asList, asNumber, asRecord, asText } from '../lib/shape.js';
import './MonitorView.css';

// One live page for the cpu, memory and network ids; only the header differs.
export const POLL_MS = 1500;
const MiB = 1024 * 1024;

// Each poll asks all four at once, in this order.
const POLLED = [getCpuUsage, getMemoryUsage, getNetworkStats, getDiskIoStats];
export const MONITOR_COMMANDS = POLLED.map((command) => command.commandName);


const EMPTY = { cpu: null, memory: null, network: null, disk: null, cpuHistory: [], memoryHistory: [], rxHistory: [] };

// Folds one complete poll (all four answers) into the page state.
function applyPoll(state, [cpuAnswer, memoryAnswer, networkAnswer, diskAnswer]) {
  const cpu = asRecord(cpuAnswer);
  const memory = asRecord(memoryAnswer);
  const network = asRecord(networkAnswer);
  return {
    cpu,
    memory,
    network,
    disk: asRecord(diskAnswer),
    cpuHistory: pushSample(state.cpuHistory, asNumber(cpu?.overall_usage)),
    memoryHistory: pushSample(state.memoryHistory, asNumber(memory?.usage_percentage)),
    rxHistory: pushSample(state.rxHistory, asNumber(network?.current_rx_speed_bps) / MiB),
  };
}

function useMonitor() {
  const [state, setState] = useState(EMPTY);
  const begin = useLatestRequest();

  // Polls may overlap on a slow back end; an answer older than the one
  // already shown is dropped so the charts never step back in time. A poll
  // with any failure changes nothing, and the next period tries again.
  const poll = useCallback(() => {
    const { takeIfNewer } = begin();
    Promise.all(POLLED.map((command) => command()))
      .then((answers) => {
        if (takeIfNewer()) setState((s) => applyPoll(s, answers));
      })
      .catch(() => {});
  }, [begin]);
  usePolling(poll, POLL_MS, { immediate: true });

  return state;
}

const percentText = (value) => `${Math.round(asNumber(value))}%`;

function CpuCard({ cpu, history }) {
  const cores = asList(cpu?.cores).map(asRecord).filter(Boolean);
  const usage = percentText(cpu?.overall_usage);
  return (
    <div className="card mv-card">
      <div className="mv-head">
        <div>
          <div className="mv-kicker">Processor (CPU)</div>
          <div className="mv-brand">{asText(cpu?.brand) || 'CPU'}</div>
        </div>
        <div className="mv-big">{usage}</div>
      </div>
      <Sparkline
        data={history}
        height={60}
        color="#6366f1"
        min={0}
        max={100}
        label="Overall CPU Usage History"
        currentValue={usage}
      />
      <div className="mv-subtitle">{`Per-Core Load (${asNumber(cpu?.core_count)} Threads)`}</div>
      <div className="mv-cores">
        {cores.map((core, i) => (
          <div key={`${asNumber(core.core_index)}-${i}`} className="mv-core">
            <div className="mv-core-line">
              <span>{`Core ${asNumber(core.core_index) + 1}`}</span>
              <span className="font-mono">{percentText(core.usage)}</span>
            </div>
            <ProgressBar percentage={asNumber(core.usage)} height={4} />
          </div>
        ))}
      </div>
    </div>
  );
}

function MemoryCard({ memory, history }) {
  const used = asNumber(memory?.used_bytes);
  const total = asNumber(memory?.total_bytes);
  const usage = percentText(memory?.usage_percentage);
  const tiles = [
    ['Available Memory', formatBytes(asNumber(memory?.available_bytes)), 'mv-tile-success'],
    ['Cached / Buffers', formatBytes(asNumber(memory?.cached_bytes)), ''],
    ['Free (Unallocated)', formatBytes(asNumber(memory?.free_bytes)), ''],
    [
      'Swap Space',
      `${formatBytes(asNumber(memory?.swap_used_bytes))} / ${formatBytes(asNumber(memory?.swap_total_bytes))}`,
      '',
    ],
  ];
  return (
    <div className="card mv-card">
      <div>
        <div className="mv-kicker">Memory (RAM &amp; Swap)</div>
        <div className="mv-brand">{`${formatBytes(used)} of ${formatBytes(total)} Used (${usage})`}</div>
      </div>
      <Sparkline
        data={history}
        height={60}
        color="#10b981"
        min={0}
        max={100}
        label="RAM Utilization History"
        currentValue={usage}
      />
      <div className="mv-tiles">
        {tiles.map(([label, value, tone]) => (
          <div key={label} className="mv-tile">
            <div className="mv-tile-label">{label}</div>
            <div className={`mv-tile-value font-mono ${tone}`}>{value}</div>
          </div>
        ))}
      </div>
    </div>
  );
}

function NetworkCard({ network, history }) {
  const interfaces = asList(network?.interfaces).map(asRecord).filter(Boolean);
  return (
    <div className="card mv-card">
      <div className="mv-head">
        <div className="mv-card-title">Network Traffic</div>
        <div className="mv-rates font-mono">
          {`↓ ${asText(network?.rx_speed_readable) || '0 B/s'} • ↑ ${asText(network?.tx_speed_readable) || '0 B/s'}`}
        </div>
      </div>
      <Sparkline data={history} height={50} color="#06b6d4" min={0} max={null} label="Download Speed Trend (MB/s)" />
      <table className="data-table mv-net-table">
        <thead>
          <tr>
            <th>Interface</th>
            <th>Download (RX)</th>
            <th>Upload (TX)</th>
          </tr>
        </thead>
        <tbody>
          {interfaces.map((nic, i) => (
            <tr key={`${asText(nic.name)}-${i}`}>
              <td className="mv-nic font-mono">{asText(nic.name)}</td>
              <td className="font-mono">{`${asText(nic.rx_speed_readable)} (${formatBytes(asNumber(nic.rx_bytes))})`}</td>
              <td className="font-mono">{`${asText(nic.tx_speed_readable)} (${formatBytes(asNumber(nic.tx_bytes))})`}</td>
            </tr>
          ))}
        </tbody>
      </table>
    </div>
  );
}

// The back end's "speed" texts hold totals since boot, hence the labels.
function DiskCard({ disk }) {
  const boxes = [
    ['Total Cumulative Reads', asText(disk?.read_speed_readable) || '—'],
    ['Total Cumulative Writes', asText(disk?.write_speed_readable) || '—'],
  ];
  return (
    <div className="card mv-card">
      <div className="mv-card-title">Disk I/O Activity</div>
      {boxes.map(([label, value]) => (
        <div key={label} className="mv-disk-box">
          <div className="mv-tile-label">{label}</div>
          <div className="mv-disk-value font-mono">{value}</div>
        </div>
      ))}
    </div>
  );
}

export default function MonitorView() {
  const { cpu, memory, network, disk, cpuHistory, memoryHistory, rxHistory } = useMonitor();
  return (
    <div className="mv-view">
      <CpuCard cpu={cpu} history={cpuHistory} />
      <MemoryCard memory={memory} history={memoryHistory} />
      <div className="mv-row">
        <NetworkCard network={network} history={rxHistory} />
        <DiskCard disk={disk} />
      </div>
    </div>
  );
}

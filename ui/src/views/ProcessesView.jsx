import { useCallback, useMemo, useRef, useState } from 'react';
import ConfirmDialog from '../widgets/ConfirmDialog.jsx';
import Icon from '../widgets/Icon.jsx';
import { SpacerRow } from '../widgets/VirtualRows.jsx';
import { getProcesses, killProcess } from '../lib/commands.js';
import { useLatestRequest, useMounted } from '../lib/useLatestRequest.js';
import { usePolling } from '../lib/usePolling.js';
import { useVirtualRows } from '../lib/virtualRows.js';
import { formatUptime } from '../lib/format.js';
import { showToast } from '../lib/store.js';
import { asList, asNumber, asRecord, asText } from '../lib/shape.js';
import './ProcessesView.css';
import { shownName } from '../lib/shownName.js';

export const POLL_MS = 2000;
const MAX_ROWS = 100;
const HIGHLIGHT_CPU = 5;

// A row's height before one is measured: a line of text and the small button between the table's
// paddings.
const ROW_HEIGHT = 45;

const COLUMNS = [
  { key: 'name', label: 'Process', firstAscending: true },
  { key: 'pid', label: 'PID', firstAscending: true },
  { key: 'cpu', label: 'CPU %', firstAscending: false },
  { key: 'mem', label: 'Memory', firstAscending: false },
];

// Only records with a usable pid can be shown or signalled.
function normalizeProcesses(answer) {
  return asList(answer)
    .map(asRecord)
    .filter((p) => p && Number.isInteger(p.pid));
}

export function filterProcesses(list, filter) {
  if (!filter) return list;
  const needle = filter.toLowerCase();
  return list.filter((p) => asText(p.name).toLowerCase().includes(needle) || String(p.pid).includes(filter));
}

const COMPARE = {
  name: (a, b) => asText(a.name).localeCompare(asText(b.name)),
  pid: (a, b) => a.pid - b.pid,
  cpu: (a, b) => asNumber(a.cpu_usage) - asNumber(b.cpu_usage),
  mem: (a, b) => asNumber(a.memory_bytes) - asNumber(b.memory_bytes),
};

// Stable either way: equal keys keep the back end's order (busiest first).
export function sortProcesses(list, key, ascending) {
  const compare = COMPARE[key] ?? COMPARE.cpu;
  return [...list].sort(ascending ? compare : (a, b) => compare(b, a));
}

// Clicking a header: the same key flips direction; a new key starts in its
// natural direction (names and ids ascending, CPU and memory busiest first).
export function nextSort({ key, ascending }, clicked) {
  if (clicked === key) return { key, ascending: !ascending };
  const column = COLUMNS.find((c) => c.key === clicked);
  return { key: clicked, ascending: Boolean(column?.firstAscending) };
}

// Process ids are reused. When the latest listing shows the pid under another
// name, the process the user looked at is gone and a signal would hit a
// stranger: that name is returned so the kill can be refused.
function reusedPidName(latest, target) {
  const now = latest.find((p) => p.pid === target.pid);
  if (!now) return null;
  return asText(now.name) !== asText(target.name) ? asText(now.name) : null;
}

function useProcessList() {
  const [processes, setProcesses] = useState([]);
  const begin = useLatestRequest();
  const inFlight = useRef(0);

  // Loads may overlap (a refresh after a kill, a slow poll): the newest
  // answer taken so far stays shown.
  const load = useCallback(() => {
    const { takeIfNewer } = begin();
    inFlight.current += 1;
    getProcesses()
      .then((answer) => {
        if (takeIfNewer()) setProcesses(normalizeProcesses(answer));
      })
      .catch((error) => console.warn('Failed to load processes:', error))
      .finally(() => {
        inFlight.current -= 1;
      });
  }, [begin]);

  // A slow listing is not stacked up behind: a period is skipped while a load
  // is still out.
  usePolling(
    () => {
      if (inFlight.current === 0) load();
    },
    POLL_MS,
    { immediate: true },
  );

  return { processes, load };
}

function SortHeader({ column, sort, onSort }) {
  const arrow = sort.key === column.key ? (sort.ascending ? ' ↑' : ' ↓') : '';
  return (
    <th className="pv-sortable" onClick={() => onSort(column.key)} aria-sort={arrow ? (sort.ascending ? 'ascending' : 'descending') : 'none'}>
      {column.label}
      {arrow}
    </th>
  );
}

function ProcessRow({ process, index, measure, active, onInspect, onEnd }) {
  const cpu = asNumber(process.cpu_usage);
  const status = asText(process.status);
  return (
    <tr
      className={active ? 'pv-row pv-row-active' : 'pv-row'}
      data-pid={process.pid}
      data-index={index}
      ref={measure}
      onClick={() => onInspect(process)}
    >
      <td className="pv-name" title={shownName(process.exe_path) || shownName(process.name)}>
        {shownName(process.name)}
      </td>
      <td className="pv-pid font-mono">{process.pid}</td>
      <td className={cpu > HIGHLIGHT_CPU ? 'pv-cpu pv-cpu-high font-mono' : 'pv-cpu font-mono'}>{`${cpu.toFixed(1)}%`}</td>
      <td className="font-mono">
        {asText(process.memory_readable)}{' '}
        <span className="pv-mem-percent">{`(${asNumber(process.memory_percent).toFixed(1)}%)`}</span>
      </td>
      <td>
        <span className={status === 'Running' ? 'pv-status pv-status-running' : 'pv-status'}>{status}</span>
      </td>
      <td className="font-mono">{formatUptime(asNumber(process.run_time_secs))}</td>
      <td>
        <button
          type="button"
          className="btn btn-danger btn-sm"
          title="Terminate Process"
          onClick={(e) => {
            e.stopPropagation();
            onEnd(process);
          }}
        >
          End Task
        </button>
      </td>
    </tr>
  );
}

function Inspector({ process, onForceKill }) {
  const cmdline = asList(process.cmdline).map((a) => shownName(a));
  return (
    <div className="card pv-inspector">
      <div className="pv-inspector-head">
        <div>
          <div className="pv-inspector-title">{`Process Inspector: ${shownName(process.name)}`}</div>
          <div className="pv-inspector-sub">{`PID: ${process.pid} • Status: ${asText(process.status)}`}</div>
        </div>
        <button type="button" className="btn btn-danger btn-sm" onClick={onForceKill}>
          Force Kill (SIGKILL)
        </button>
      </div>
      <div className="pv-inspector-facts">
        <div>
          <span className="pv-fact-label">Executable: </span>
          <span className="font-mono pv-break">{shownName(process.exe_path) || '—'}</span>
        </div>
        <div>
          <span className="pv-fact-label">Memory RSS: </span>
          <span className="font-mono">{asText(process.memory_readable)}</span>
        </div>
      </div>
      {cmdline.length > 0 && (
        <div className="pv-cmdline">
          <div className="pv-fact-label">Command Line:</div>
          <div className="font-mono pv-break pv-cmdline-text">{cmdline.join(' ')}</div>
        </div>
      )}
    </div>
  );
}

export default function ProcessesView() {
  const { processes, load } = useProcessList();
  const [filter, setFilter] = useState('');
  const [sort, setSort] = useState({ key: 'cpu', ascending: false });
  const [inspected, setInspected] = useState(null);
  const [pending, setPending] = useState(null);
  const isMounted = useMounted();

  const shown = useMemo(
    () => sortProcesses(filterProcesses(processes, filter), sort.key, sort.ascending),
    [processes, filter, sort],
  );
  // Every poll reorders the list: only the rows near the visible part of the page are drawn again.
  // Rows are keyed by pid, so a row (and the keyboard focus in it) follows its process.
  const drawn = useVirtualRows({
    count: Math.min(shown.length, MAX_ROWS),
    rowHeight: ROW_HEIGHT,
    getItemKey: (index) => shown[index].pid,
  });

  // Checked when asked and again when confirmed: polls go on meanwhile.
  const refusedForReuse = (target) => {
    const other = reusedPidName(processes, target);
    if (other === null) return false;
    showToast(
      `Refused to terminate '${asText(target.name)}': PID ${target.pid} now belongs to '${other}'`,
      'warning',
    );
    return true;
  };

  const ask = (process, force) => {
    if (refusedForReuse(process)) return;
    setPending({ process, force });
  };

  const confirm = () => {
    const request = pending;
    if (!request) return;
    setPending(null);
    const { process, force } = request;
    if (refusedForReuse(process)) return;
    killProcess({ pid: process.pid, force })
      .then(() => {
        showToast(`Terminated process '${asText(process.name)}' (PID ${process.pid})`, 'success');
        if (isMounted()) load();
      })
      .catch((error) => showToast(`Could not terminate process: ${error}`, 'danger'));
  };

  const target = pending?.process;
  return (
    <div className="pv-view">
      <div className="card pv-toolbar">
        <div className="pv-filter">
          <Icon name="search" size={14} color="var(--text-muted)" />
          <input
            type="text"
            value={filter}
            placeholder="Filter by name or PID..."
            aria-label="Filter by name or PID"
            onChange={(e) => setFilter(e.target.value)}
          />
        </div>
        <div className="pv-count">
          <b>{shown.length}</b> active tasks
        </div>
        <button type="button" className="btn btn-secondary btn-sm pv-refresh" onClick={load}>
          <Icon name="refresh" size={13} />
          Refresh
        </button>
      </div>

      {inspected && <Inspector process={inspected} onForceKill={() => ask(inspected, true)} />}

      <div className="card pv-table-card">
        <table className="data-table pv-table">
          <thead>
            <tr>
              {COLUMNS.map((c) => (
                <SortHeader key={c.key} column={c} sort={sort} onSort={(key) => setSort((s) => nextSort(s, key))} />
              ))}
              <th>Status</th>
              <th>Run Time</th>
              <th>Actions</th>
            </tr>
          </thead>
          <tbody ref={drawn.listRef}>
            <SpacerRow height={drawn.before} columns={7} />
            {drawn.items.map(({ index, key }) => (
              <ProcessRow
                key={key}
                process={shown[index]}
                index={index}
                measure={drawn.measure}
                active={inspected !== null && inspected.pid === shown[index].pid}
                onInspect={setInspected}
                onEnd={(proc) => ask(proc, false)}
              />
            ))}
            <SpacerRow height={drawn.after} columns={7} />
          </tbody>
        </table>
      </div>

      <ConfirmDialog
        isOpen={pending !== null}
        title={pending?.force ? 'Force Kill Process (SIGKILL)' : 'End Process Task'}
        message={
          target
            ? `Are you sure you want to terminate '${shownName(target.name)}' (PID ${target.pid})? Unsaved data inside this process may be lost.`
            : ''
        }
        danger
        confirmText={pending?.force ? 'Force Kill' : 'End Task'}
        onConfirm={confirm}
        onCancel={() => setPending(null)}
      />
    </div>
  );
}

import Icon from '../widgets/Icon.jsx';
import ReportHead from './ReportHead.jsx';
import StatusBadge from '../widgets/StatusBadge.jsx';
import { asList, asNumber, asRecord, asText } from '../lib/shape.js';
import { useCommandReport } from '../lib/useCommandReport.js';
import { getHardwareInfo } from '../lib/commands.js';
import './SystemInfoView.css';

const NO_BATTERY = 'No battery detected (Desktop Workstation / AC powered)';

// A figure the report does not know (missing or zero) shows as a dash.
function known(value, suffix = '') {
  if (typeof value === 'string') return value !== '' ? value + suffix : '—';
  const n = asNumber(value);
  return n !== 0 ? `${n}${suffix}` : '—';
}

function processorRows(cpu) {
  const c = asRecord(cpu) ?? {};
  return [
    ['Model Name', known(asText(c.model))],
    ['Logical Threads', known(c.logical_cores)],
    ['Physical Cores', known(c.physical_cores)],
    ['Max Frequency', known(c.max_frequency_mhz, ' MHz')],
    ['Architecture', asText(c.architecture) || 'x86_64'],
  ];
}

function batteryRows(battery) {
  const b = asRecord(battery);
  if (!b || b.is_present !== true) return null;
  const rows = [
    ['Status', <StatusBadge variant="safe">{asText(b.state)}</StatusBadge>],
    ['Percentage', `${Math.round(asNumber(b.percentage))}%`],
  ];
  if (b.health_percentage !== null && b.health_percentage !== undefined) {
    rows.push(['Health (Capacity)', `${Math.round(asNumber(b.health_percentage))}%`]);
  }
  if (b.cycle_count !== null && b.cycle_count !== undefined) {
    rows.push(['Cycle Count', String(asNumber(b.cycle_count))]);
  }
  return rows;
}

function Facts({ rows }) {
  return (
    <div className="hw-facts">
      {rows.map(([label, value]) => (
        <div key={label} className="hw-fact">
          <span className="hw-fact-label">{label}</span>
          <span className="hw-fact-value">{value}</span>
        </div>
      ))}
    </div>
  );
}

function Panel({ icon, title, children }) {
  return (
    <div className="card hw-card">
      <div className="hw-card-head">
        <Icon name={icon} size={18} color="var(--accent)" />
        <span>{title}</span>
      </div>
      {children}
    </div>
  );
}

export default function HardwareView() {
  const { data, loading, load } = useCommandReport(getHardwareInfo, 'Failed to load hardware specs: ', asRecord);
  const report = data ?? {};
  const ram = asRecord(report.ram) ?? {};
  const gpus = asList(report.gpu).map(asRecord).filter(Boolean);
  const battery = batteryRows(report.battery);
  const bios = asText(report.bios_version);
  return (
    <div className="sys-view">
      <ReportHead title="Hardware Specifications & Diagnostics" loading={loading} onRefresh={load}>
        System model: <b className="sys-strong">{asText(report.system_model) || 'Standard Linux PC'}</b>
        {bios && ` (BIOS ${bios})`}
      </ReportHead>
      <div className="hw-grid">
        <Panel icon="cpu" title="Processor (CPU)">
          <Facts rows={processorRows(report.cpu)} />
        </Panel>
        <Panel icon="ram" title="Memory & Swap">
          <Facts
            rows={[
              ['Installed RAM', known(asText(ram.total_readable))],
              ['Configured Swap', known(asText(ram.swap_total_readable))],
              ['Memory Architecture', 'Unified System Memory'],
            ]}
          />
        </Panel>
        <Panel icon="hardware" title="Graphics (GPU)">
          {gpus.length === 0 ? (
            <div className="sys-muted">No graphics adapter detected</div>
          ) : (
            <div className="hw-gpus">
              {gpus.map((gpu, i) => (
                <div key={`${asText(gpu.name)}-${i}`} className="hw-gpu">
                  <div className="sys-strong">{asText(gpu.name)}</div>
                  <div className="sys-muted">{`Vendor: ${asText(gpu.vendor)}`}</div>
                </div>
              ))}
            </div>
          )}
        </Panel>
        <Panel icon="power" title="Power & Battery">
          {battery ? <Facts rows={battery} /> : <div className="sys-muted">{NO_BATTERY}</div>}
        </Panel>
      </div>
    </div>
  );
}

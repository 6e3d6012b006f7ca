import EmptyState from '../widgets/EmptyState.jsx';
import Icon from '../widgets/Icon.jsx';
import ReportHead from './ReportHead.jsx';
import StatusBadge from '../widgets/StatusBadge.jsx';
import { asList, asNumber, asRecord, asText } from '../lib/shape.js';
import { useCommandReport } from '../lib/useCommandReport.js';
import { getStorageHealth } from '../lib/commands.js';
import './SystemInfoView.css';

const devicesOf = (answer) => asList(asRecord(answer)?.devices).map(asRecord).filter(Boolean);

function statusTone(status) {
  if (status === 'Passed') return { badge: 'safe', icon: 'var(--success)' };
  if (status === 'Warning') return { badge: 'review', icon: 'var(--warning)' };
  return { badge: 'neutral', icon: 'var(--text-muted)' };
}

// Null, absent and 0 all mean the drive reported no temperature.
function temperatureText(value) {
  if (value === null || value === undefined) return null;
  const t = asNumber(value);
  return t !== 0 ? `${t.toFixed(1)}°C` : null;
}

function DeviceCard({ device }) {
  const status = asText(device.smart_status);
  const tone = statusTone(status);
  const temperature = temperatureText(device.temperature_celsius);
  return (
    <div className="card hl-device">
      <div className="hl-device-head">
        <div className="hl-icon" style={{ color: tone.icon }}>
          <Icon name="health" size={18} />
        </div>
        <div className="hl-device-main">
          <div className="hl-device-title">
            <span className="hl-device-name">{`/dev/${asText(device.device_name)}`}</span>
            <StatusBadge variant={tone.badge}>{status}</StatusBadge>
          </div>
          <div className="sys-muted">
            {`Capacity: ${asText(device.size_readable)} • Filesystem: ${asText(device.model)}`}
          </div>
        </div>
        {temperature && (
          <div className="hl-temp">
            <div className="hl-temp-label">Drive Temperature</div>
            <div className="hl-temp-value font-mono">{temperature}</div>
          </div>
        )}
      </div>
      {device.is_available === true ? (
        <div className="hl-message hl-message-ok">{asText(device.message)}</div>
      ) : (
        <div className="hl-message">
          <div className="sys-strong">Health information unavailable</div>
          <div>{asText(device.message)}</div>
        </div>
      )}
    </div>
  );
}

export default function HealthView() {
  const { data, loading, load } = useCommandReport(getStorageHealth, 'Health check failed: ', devicesOf);
  const devices = data ?? [];
  let body;
  if (loading) {
    body = (
      <div className="card hl-loading">
        <div className="hl-spinner" role="progressbar" aria-label="Checking drive health" />
        <div className="sys-muted">Reading SMART diagnostic sectors and drive telemetry...</div>
      </div>
    );
  } else if (devices.length === 0) {
    body = (
      <div className="card">
        <EmptyState
          icon="health"
          title="No Storage Devices Detected"
          description="Unable to find mounted block storage drives on the system."
        />
      </div>
    );
  } else {
    body = devices.map((device, i) => <DeviceCard key={`${asText(device.device_name)}-${i}`} device={device} />);
  }
  return (
    <div className="sys-view">
      <ReportHead
        title="Storage Drive Health & SMART Diagnostics"
        loading={loading}
        onRefresh={load}
        refreshText="Check Health"
      >
        Drive telemetry from Linux sysfs and low-level diagnostic interfaces.
      </ReportHead>
      {body}
    </div>
  );
}

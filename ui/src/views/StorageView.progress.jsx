import { formatBytes } from '../lib/format.js';
import { asNumber, asRecord, asText } from '../lib/shape.js';
import { shownName } from '../lib/shownName.js';

function StatCard({ label, value }) {
  return (
    <div className="sv-progress-stat">
      <div className="sv-progress-stat-label">{label}</div>
      <div className="sv-progress-stat-value font-mono">{value}</div>
    </div>
  );
}

// The live state of a running deep scan; `progress_percent` is not shown
// because the walk cannot know its total in advance.
export default function ScanProgressPanel({ progress, isPaused = false, onPause, onResume, onCancel }) {
  const record = asRecord(progress) ?? {};
  const phase = asText(record.phase);
  const path = asText(record.current_path);
  let heading = 'Scanning Filesystem...';
  if (isPaused) heading = 'Scan Paused';
  else if (phase) heading = phase;
  return (
    <div className="sv-progress">
      <div className={`sv-spinner${isPaused ? ' sv-spinner-paused' : ''}`} data-testid="scan-spinner" />
      <div className="sv-progress-heading">{heading}</div>
      <div className="sv-progress-path font-mono" title={shownName(path) || undefined}>
        {shownName(path) || 'Analyzing directories...'}
      </div>
      <div className="sv-progress-stats">
        <StatCard label="Files Scanned" value={asNumber(record.files_scanned).toLocaleString()} />
        <StatCard label="Data Analyzed" value={formatBytes(asNumber(record.bytes_scanned))} />
        <StatCard label="Folders" value={asNumber(record.folders_scanned).toLocaleString()} />
      </div>
      <div className="sv-progress-actions">
        {isPaused ? (
          <button type="button" className="btn btn-secondary" onClick={onResume}>
            Resume
          </button>
        ) : (
          <button type="button" className="btn btn-secondary" onClick={onPause}>
            Pause
          </button>
        )}
        <button type="button" className="btn btn-danger" onClick={onCancel}>
          Cancel Scan
        </button>
      </div>
    </div>
  );
}

import EmptyState from '../widgets/EmptyState.jsx';
import ReportHead from './ReportHead.jsx';
import StatusBadge from '../widgets/StatusBadge.jsx';
import { getStartupApplications, toggleStartupApplication } from '../lib/commands.js';
import { showToast } from '../lib/store.js';
import { asList, asRecord, asText } from '../lib/shape.js';
import { useCommandReport } from '../lib/useCommandReport.js';
import './SystemInfoView.css';
import { shownName } from '../lib/shownName.js';

const READ_ONLY_TIP = 'System-level item is read-only';

const entriesOf = (answer) => asList(answer).map(asRecord).filter(Boolean);

function ToggleButton({ entry, onToggle }) {
  const enabled = entry.is_enabled === true;
  const editable = entry.is_editable === true;
  const button = (
    <button
      type="button"
      className={`btn btn-sm ${enabled ? 'btn-secondary' : 'btn-primary'}`}
      disabled={!editable}
      title={editable ? undefined : READ_ONLY_TIP}
      onClick={() => onToggle(entry)}
    >
      {enabled ? 'Disable' : 'Enable'}
    </button>
  );
  // A disabled button gets no pointer events, so its wrapper carries the tip.
  return editable ? button : <span className="sys-tip" title={READ_ONLY_TIP}>{button}</span>;
}

export default function StartupView() {
  const { data, loading, load } = useCommandReport(
    getStartupApplications,
    'Failed to load startup applications: ',
    entriesOf,
  );
  const entries = data ?? [];

  const toggle = (entry) => {
    const enabled = entry.is_enabled === true;
    toggleStartupApplication({ filePath: asText(entry.file_path), enable: !enabled })
      .then(() => {
        showToast(`${asText(entry.name)} autostart ${enabled ? 'disabled' : 'enabled'}`, 'success');
        load();
      })
      .catch((error) => showToast(`Could not update autostart: ${error}`, 'danger'));
  };

  return (
    <div className="sys-view">
      <ReportHead title="Startup Applications & Login Items" loading={loading} onRefresh={load}>
        Applications configured to start automatically when you log into your desktop environment.
      </ReportHead>

      {!loading && entries.length === 0 ? (
        <div className="card">
          <EmptyState
            icon="startup"
            title="No Startup Applications Found"
            description="No background applications are currently set to autostart at login."
          />
        </div>
      ) : (
        <div className="card sys-table-card">
          <table className="data-table sys-startup-table">
            <thead>
              <tr>
                <th>Application</th>
                <th>Command (Exec)</th>
                <th>Source</th>
                <th>Status</th>
                <th>Toggle</th>
              </tr>
            </thead>
            <tbody>
              {loading ? (
                <tr>
                  <td colSpan={5} className="sys-loading-row">Scanning autostart configurations...</td>
                </tr>
              ) : (
                entries.map((entry, i) => (
                  <tr key={`${asText(entry.file_path)}-${i}`}>
                    <td>
                      <div className="sys-strong">{shownName(entry.name)}</div>
                      {asText(entry.comment) && <div className="sys-muted">{asText(entry.comment)}</div>}
                    </td>
                    <td className="font-mono sys-cut" title={shownName(entry.exec)}>{shownName(entry.exec)}</td>
                    <td>{asText(entry.source_type)}</td>
                    <td>
                      {entry.is_enabled === true ? (
                        <StatusBadge variant="safe">Enabled</StatusBadge>
                      ) : (
                        <StatusBadge variant="neutral">Disabled</StatusBadge>
                      )}
                    </td>
                    <td>
                      <ToggleButton entry={entry} onToggle={toggle} />
                    </td>
                  </tr>
                ))
              )}
            </tbody>
          </table>
        </div>
      )}
    </div>
  );
}

import ReportHead from './ReportHead.jsx';
import { asRecord, asText } from '../lib/shape.js';
import { useCommandReport } from '../lib/useCommandReport.js';
import { getSystemInfo } from '../lib/commands.js';
import './SystemInfoView.css';

// Label, value and whether the value is set in monospace.
function systemInfoRows(info) {
  const r = asRecord(info);
  if (!r) return [];
  const t = (key) => asText(r[key]);
  return [
    ['Operating System', `${t('os_name')} ${t('os_version')}`, false],
    ['Linux Kernel', t('kernel_version'), true],
    ['Desktop Environment', t('desktop_environment'), false],
    ['Display Session Server', t('session_type'), false],
    ['System Architecture', t('architecture'), true],
    ['Host Machine Name', t('hostname'), true],
    ['System Uptime', t('uptime_readable'), true],
    ['Default User Shell', t('default_shell'), true],
    ['Platform Engine', `${t('platform')} (Local-First Architecture)`, false],
  ];
}

export default function SystemInfoView() {
  const { data, loading, load } = useCommandReport(getSystemInfo, 'Failed to load system info: ', asRecord);
  const rows = systemInfoRows(data);
  return (
    <div className="sys-view">
      <ReportHead title="Operating System & Environment Details" loading={loading} onRefresh={load}>
        Real-time diagnostics gathered directly from the operating system.
      </ReportHead>
      <div className="card sys-table-card">
        <table className="data-table sys-info-table">
          <thead>
            <tr>
              <th style={{ width: '30%' }}>Property</th>
              <th>System Value</th>
            </tr>
          </thead>
          <tbody>
            {loading ? (
              <tr>
                <td colSpan={2} className="sys-loading-row">Reading system information...</td>
              </tr>
            ) : (
              rows.map(([label, value, mono]) => (
                <tr key={label}>
                  <td>{label}</td>
                  <td className={mono ? 'sys-value font-mono' : 'sys-value'}>{value}</td>
                </tr>
              ))
            )}
          </tbody>
        </table>
      </div>
    </div>
  );
}

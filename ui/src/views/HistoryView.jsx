import Icon from '../widgets/Icon.jsx';
import EmptyState from '../widgets/EmptyState.jsx';
import { formatBytes, formatDate } from '../lib/format.js';
import { HISTORY_KEY, setAppState, showToast, useAppStore } from '../lib/store.js';
import { asList, asNumber, asText } from '../lib/shape.js';
import './HistoryView.css';
import { shownName } from '../lib/shownName.js';

function forgetStoredHistory() {
  try {
    window.localStorage.removeItem(HISTORY_KEY);
  } catch {
    // Storage that refuses access holds nothing to forget.
  }
}

function capitalized(text) {
  return text ? text[0].toUpperCase() + text.slice(1) : '';
}

export default function HistoryView() {
  const { appState } = useAppStore();
  const history = asList(appState.history);

  const clear = () => {
    forgetStoredHistory();
    setAppState({ history: [] });
    showToast('Activity history cleared', 'info');
  };

  return (
    <div className="card hv-card">
      <div className="hv-head">
        <div>
          <div className="hv-title">Scan &amp; Cleanup Audit History</div>
          <div className="hv-line">Local records of storage scans and cleaned items on this device.</div>
        </div>
        {history.length > 0 && (
          <button type="button" className="btn btn-secondary btn-sm" onClick={clear}>
            Clear History
          </button>
        )}
      </div>
      {history.length === 0 ? (
        <EmptyState
          icon="history"
          title="No Activity Logged Yet"
          description="Your previous cleanup actions and storage scans will appear here."
        />
      ) : (
        <table className="data-table">
          <thead>
            <tr>
              <th>Action Type</th>
              <th>Summary Description</th>
              <th>Reclaimed Space</th>
              <th>Timestamp</th>
            </tr>
          </thead>
          <tbody>
            {history.map((record, i) => {
              const type = asText(record?.type);
              const bytes = asNumber(record?.bytesReclaimed);
              return (
                <tr key={`${asText(record?.id)}-${i}`}>
                  <td>
                    <span className="hv-type">
                      {type === 'cleanup' ? (
                        <Icon name="cleanup" size={14} color="var(--accent)" />
                      ) : (
                        <Icon name="storage" size={14} color="var(--text-muted)" />
                      )}
                      <b>{capitalized(type)}</b>
                    </span>
                  </td>
                  <td>{shownName(record?.summary)}</td>
                  <td className="font-mono">
                    {bytes > 0 ? (
                      <span className="hv-reclaimed">{`+${formatBytes(bytes)}`}</span>
                    ) : (
                      <span className="hv-none">—</span>
                    )}
                  </td>
                  <td className="font-mono hv-time">{formatDate(record?.timestamp)}</td>
                </tr>
              );
            })}
          </tbody>
        </table>
      )}
    </div>
  );
}

import Icon from '../widgets/Icon.jsx';

// The head of the system report views: the report's title, a line about it,
// and the button that loads it again, disabled while it loads.
export default function ReportHead({ title, children, loading, onRefresh, refreshText = 'Refresh' }) {
  return (
    <div className="card sys-head">
      <div>
        <div className="sys-title">{title}</div>
        <div className="sys-description">{children}</div>
      </div>
      <button type="button" className="btn btn-secondary btn-sm" disabled={loading} onClick={onRefresh}>
        <Icon name="refresh" size={13} />
        {refreshText}
      </button>
    </div>
  );
}

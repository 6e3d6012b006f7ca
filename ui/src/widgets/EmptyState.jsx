import Icon from './Icon.jsx';

export default function EmptyState({ icon = 'folder', title, description, actionText, onAction }) {
  return (
    <div className="empty-state">
      <div className="empty-state-badge">
        <Icon name={icon} size={22} color="var(--text-muted)" />
      </div>
      <div className="empty-state-title">{title}</div>
      <div className="empty-state-description">{description}</div>
      {actionText && onAction && (
        <button type="button" className="btn btn-secondary" onClick={onAction}>
          {actionText}
        </button>
      )}
    </div>
  );
}

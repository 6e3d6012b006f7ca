import Icon from '../widgets/Icon.jsx';
import { shownName } from '../lib/shownName.js';

function look(type) {
  if (type === 'success') return { icon: 'check', color: 'var(--success)', border: 'var(--success-border)' };
  if (type === 'danger') return { icon: 'alert', color: 'var(--danger)', border: 'var(--danger-border)' };
  return { icon: 'info', color: 'var(--accent)', border: 'var(--border-medium)' };
}

export default function ToastStack({ notifications }) {
  return (
    <div className="toast-stack" aria-live="polite">
      {notifications.map((toast) => {
        const { icon, color, border } = look(toast.type);
        return (
          <div key={toast.id} className={`toast toast-${toast.type}`} role="status" style={{ borderColor: border }}>
            <Icon name={icon} size={16} color={color} />
            {/* Messages name files and carry the back end's texts, which quote paths. */}
            <span>{shownName(String(toast.message ?? ''))}</span>
          </div>
        );
      })}
    </div>
  );
}

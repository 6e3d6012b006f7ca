import Icon from './Icon.jsx';

const VARIANT_CLASS = {
  safe: 'badge-safe',
  success: 'badge-safe',
  review: 'badge-review',
  warning: 'badge-review',
  danger: 'badge-danger',
  caution: 'badge-danger',
};

function badgeClass(variant) {
  return Object.prototype.hasOwnProperty.call(VARIANT_CLASS, variant) ? VARIANT_CLASS[variant] : 'badge-neutral';
}

export default function StatusBadge({ children, variant = 'neutral', icon }) {
  return (
    <span className={`badge ${badgeClass(variant)}`}>
      {icon && <Icon name={icon} size={11} />}
      {children}
    </span>
  );
}

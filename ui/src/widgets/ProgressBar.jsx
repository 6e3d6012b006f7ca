import { asList, asNumber } from '../lib/shape.js';

function clampPercent(value) {
  return Math.min(100, Math.max(0, asNumber(value)));
}

// The single fill takes a warning colour from 70 % up and a danger colour from
// 85 % up (strictly above each).
function fillColor(value) {
  if (value > 85) return 'var(--danger)';
  if (value > 70) return 'var(--warning)';
  return 'var(--accent)';
}

function LabelLine({ label, value }) {
  return (
    <div className="progress-label">
      <span>{label}</span>
      <span className="font-mono">{Math.round(value)}%</span>
    </div>
  );
}

export default function ProgressBar({ percentage = 0, segments = [], height = 8, showLabel = false, label = '' }) {
  const parts = asList(segments);
  if (parts.length > 0) {
    return (
      <div className="progress">
        {showLabel && <LabelLine label={label} value={asNumber(percentage)} />}
        <div className="progress-track progress-segmented" style={{ height }}>
          {parts.map((seg, i) => {
            const pct = asNumber(seg?.percentage);
            return (
              <div
                key={`${seg?.name ?? ''}-${i}`}
                className="progress-segment"
                title={`${seg?.name ?? ''}: ${seg?.formatted ?? ''} (${Math.round(pct)}%)`}
                style={{ width: `${Math.max(0, pct)}%`, background: seg?.color || 'var(--accent)' }}
              />
            );
          })}
        </div>
      </div>
    );
  }
  const value = clampPercent(percentage);
  return (
    <div className="progress">
      {showLabel && <LabelLine label={label} value={value} />}
      <div className="progress-track" style={{ height }}>
        <div
          className="progress-fill"
          data-testid="progress-fill"
          style={{ width: `${value}%`, background: fillColor(value) }}
        />
      </div>
    </div>
  );
}

import { asList, asNumber } from '../lib/shape.js';

// A live chart holds measured samples only, the newest HISTORY_LENGTH of them:
// a seeded series would show the user figures nobody measured.
const HISTORY_LENGTH = 10;

export function pushSample(history, value) {
  return [...history, value].slice(-HISTORY_LENGTH);
}

// Points of the line in a `width` x `height` box, keeping 3 px from the top
// and bottom edges; values outside the range stick to an edge.
export function sparklinePoints(data, { width = 240, height = 50, min = 0, max = 100 } = {}) {
  const values = asList(data).map((v) => asNumber(v));
  if (values.length === 0) return [];
  const top = max === null || max === undefined ? Math.max(1, ...values) : asNumber(max);
  const bottom = min === null || min === undefined ? Math.min(0, ...values) : asNumber(min);
  const range = top - bottom === 0 ? 1 : top - bottom;
  const divisor = values.length > 1 ? values.length - 1 : 1;
  return values.map((v, i) => {
    const scaled = ((v - bottom) / range) * (height - 6) + 3;
    return [(i / divisor) * width, height - Math.min(height, Math.max(0, scaled))];
  });
}

export default function Sparkline({
  data,
  width = 240,
  height = 50,
  color = '#6366f1',
  fill = true,
  min = 0,
  max = 100,
  label = '',
  currentValue = '',
}) {
  const points = sparklinePoints(data, { width, height, min, max });
  const head = label ? (
    <div className="sparkline-label">
      <span>{label}</span>
      <span className="sparkline-value font-mono">{currentValue}</span>
    </div>
  ) : null;
  if (points.length === 0) {
    return (
      <div className="sparkline">
        {head}
        <div className="sparkline-empty" style={{ height }}>No data</div>
      </div>
    );
  }
  const line = points.map(([x, y], i) => `${i === 0 ? 'M' : 'L'}${x} ${y}`).join(' ');
  const area = `${line} L${width} ${height} L0 ${height} Z`;
  const gradientId = `grad-${String(color).replace('#', '')}`;
  return (
    <div className="sparkline">
      {head}
      <svg
        width="100%"
        height={height}
        viewBox={`0 0 ${width} ${height}`}
        preserveAspectRatio="none"
        role="img"
        aria-label={label || 'trend'}
      >
        {fill && (
          <>
            <defs>
              <linearGradient id={gradientId} x1="0" y1="0" x2="0" y2="1">
                <stop offset="0%" stopColor={color} stopOpacity="0.3" />
                <stop offset="100%" stopColor={color} stopOpacity="0" />
              </linearGradient>
            </defs>
            <path d={area} fill={`url(#${gradientId})`} stroke="none" data-part="area" />
          </>
        )}
        <path
          d={line}
          fill="none"
          stroke={color}
          strokeWidth="1.75"
          strokeLinecap="round"
          strokeLinejoin="round"
          data-part="line"
        />
      </svg>
    </div>
  );
}

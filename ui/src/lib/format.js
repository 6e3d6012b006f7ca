// Text forms of sizes, dates and durations shared by every view.

const UNITS = ['B', 'KB', 'MB', 'GB', 'TB', 'PB'];
const STEP = 1024;

// Sizes arrive as byte counts (unsigned 64-bit on the back end) read as
// numbers. Anything from 1024^6 up stays in PB rather than running off the
// end of the unit list.
export function formatBytes(bytes, decimals = 1) {
  const value = Number(bytes);
  if (!bytes || !Number.isFinite(value) || value <= 0) return '0 B';
  const digits = Math.min(Math.max(Math.floor(Number(decimals)) || 0, 0), 20);
  if (value < 1) return '0 B';
  let index = 0;
  while (index < UNITS.length - 1 && value >= STEP ** (index + 1)) index += 1;
  const scaled = Number((value / STEP ** index).toFixed(digits));
  return `${scaled} ${UNITS[index]}`;
}

const DATE_OPTIONS = {
  year: 'numeric',
  month: 'short',
  day: 'numeric',
  hour: '2-digit',
  minute: '2-digit',
};

// Made once: a date formatted through toLocaleString sets up a new formatter at every call, which a
// long list pays for every row it draws.
let dateFormat = null;

// Sets up the date formatter ahead of its first use (that takes some tens of milliseconds in the
// window's engine), for a view that is about to draw many dates and has a moment to spare first.
export function prepareDateFormat() {
  dateFormat ??= new Intl.DateTimeFormat(undefined, DATE_OPTIONS);
}

// Back-end times are seconds; the interface's own are milliseconds. Anything
// above 1e10 cannot be a plausible count of seconds, so it is milliseconds.
export function formatDate(time) {
  if (!time) return '—';
  const value = Number(time);
  if (!Number.isFinite(value)) return '—';
  const ms = value > 1e10 ? value : value * 1000;
  const date = new Date(ms);
  if (Number.isNaN(date.getTime())) return '—';
  prepareDateFormat();
  return dateFormat.format(date);
}

export function formatUptime(seconds) {
  const total = Number(seconds);
  if (!Number.isFinite(total) || !(total > 0)) return '0s';
  const whole = Math.floor(total);
  const days = Math.floor(whole / 86400);
  const hours = Math.floor((whole % 86400) / 3600);
  const minutes = Math.floor((whole % 3600) / 60);
  const secs = whole % 60;
  if (days > 0) return `${days}d ${hours}h`;
  if (hours > 0) return `${hours}h ${minutes}m`;
  if (minutes > 0) return `${minutes}m ${secs}s`;
  return `${secs}s`;
}

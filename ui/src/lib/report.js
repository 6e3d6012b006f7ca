// The diagnostic report, as Markdown or JSON, built from what the shell has
// fetched. Everything stays on the machine: the user copies or saves it.
import { formatDate } from './format.js';
import { asList, asNumber, asRecord } from './shape.js';

const GiB = 1024 ** 3;

// Table cells: a name may hold "|", line breaks or backticks, any of which
// would break the table or start a code span.
export function markdownCell(value) {
  return String(value ?? '')
    .replace(/\r\n|\r|\n/g, ' ')
    .replace(/\\/g, '\\\\')
    .replace(/\|/g, '\\|')
    .replace(/`/g, '\\`');
}

// A path shown as code: the fence is longer than any run of backticks inside,
// and "|" keeps the table's escape (which tables honour inside code too).
export function markdownCode(value) {
  const text = String(value ?? '').replace(/\r\n|\r|\n/g, ' ').replace(/\|/g, '\\|');
  const longest = Math.max(0, ...(text.match(/`+/g) ?? []).map((run) => run.length));
  const fence = '`'.repeat(longest + 1);
  const pad = text.startsWith('`') || text.endsWith('`') ? ' ' : '';
  return `${fence}${pad}${text}${pad}${fence}`;
}

const gb = (bytes) => `${(asNumber(bytes) / GiB).toFixed(1)} GB`;
const text = (value, fallback) => (value === null || value === undefined || value === '' ? fallback : String(value));

export function buildMarkdownReport({ storageOverview, systemInfo, hardwareInfo, lastScanResult }, now = new Date()) {
  const sys = asRecord(systemInfo) ?? {};
  const hw = asRecord(hardwareInfo);
  const overview = asRecord(storageOverview);
  const scan = asRecord(lastScanResult);
  const lines = [
    '# Velmora System & Storage Report',
    '',
    `*Generated:* ${formatDate(now.getTime())}`,
    '*Application:* Velmora v1.0.0 (Linux x86_64)',
    '',
    '---',
    '',
    '## System Overview',
    `- **OS:** ${text(sys.os_name, 'Linux')} ${text(sys.os_version, '')}`,
    `- **Kernel:** ${text(sys.kernel_version, 'Unknown')}`,
    `- **Desktop Environment:** ${text(sys.desktop_environment, 'Unknown')}`,
    `- **Architecture:** ${text(sys.architecture, 'x86_64')}`,
    `- **Hostname:** ${text(sys.hostname, 'localhost')}`,
    `- **Uptime:** ${text(sys.uptime_readable, '—')}`,
    '',
  ];
  if (hw) {
    const cpu = asRecord(hw.cpu) ?? {};
    const ram = asRecord(hw.ram) ?? {};
    const battery = asRecord(hw.battery);
    lines.push('## Hardware Specifications');
    lines.push(`- **CPU:** ${text(cpu.model, '—')} (${text(cpu.logical_cores, '0')} threads)`);
    lines.push(`- **RAM Total:** ${text(ram.total_readable, '—')}`);
    if (battery && battery.is_present === true) {
      lines.push(`- **Battery:** ${text(battery.percentage, '')}% (${text(battery.state, '')})`);
    }
    lines.push('');
  }
  if (overview) {
    lines.push('## Storage Status');
    lines.push(`- **Total Capacity:** ${gb(overview.total_space)}`);
    lines.push(`- **Used Space:** ${gb(overview.used_space)} (${Math.round(asNumber(overview.usage_percentage))}%)`);
    lines.push(`- **Free Space:** ${gb(overview.free_space)}`);
    lines.push('');
  }
  if (scan && Array.isArray(scan.categories)) {
    lines.push('## Storage Category Distribution', '');
    lines.push('| Category | Size | Files | Percentage |', '| :--- | :--- | :--- | :--- |');
    for (const raw of scan.categories) {
      const c = asRecord(raw) ?? {};
      lines.push(
        `| ${markdownCell(c.name)} | ${markdownCell(c.formatted)} | ${asNumber(c.file_count).toLocaleString()} | ${Math.round(asNumber(c.percentage))}% |`,
      );
    }
    lines.push('');
    const largest = asList(scan.largest_files);
    if (largest.length > 0) {
      lines.push('### Largest Files', '');
      lines.push('| File Name | Size | Path |', '| :--- | :--- | :--- |');
      for (const raw of largest.slice(0, 10)) {
        const f = asRecord(raw) ?? {};
        lines.push(`| ${markdownCell(f.name)} | ${markdownCell(f.readable_size)} | ${markdownCode(f.path)} |`);
      }
      lines.push('');
    }
  }
  return lines.map((line) => `${line}\n`).join('');
}

export function buildJsonReport({ storageOverview, systemInfo, hardwareInfo, lastScanResult }, now = new Date()) {
  return JSON.stringify(
    {
      generatedAt: now.toISOString(),
      appName: 'Velmora',
      version: '1.0.0',
      system: asRecord(systemInfo),
      hardware: asRecord(hardwareInfo),
      storageOverview: asRecord(storageOverview),
      scanResult: asRecord(lastScanResult),
    },
    null,
    2,
  );
}

export function reportFileName(format, now = new Date()) {
  return `velmora-report-${now.toISOString().slice(0, 10)}${format === 'json' ? '.json' : '.md'}`;
}

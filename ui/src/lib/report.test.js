import { describe, it, expect, vi } from 'vitest';
import { buildJsonReport, buildMarkdownReport, markdownCell, markdownCode, reportFileName } from './report.js';
import { mockInvoke } from './mock.js';
import { formatDate } from './format.js';

const NOW = new Date(Date.UTC(2025, 2, 4, 9, 5, 0));

async function mockData() {
  vi.spyOn(console, 'log').mockImplementation(() => {});
  return {
    storageOverview: await mockInvoke('get_storage_overview'),
    systemInfo: await mockInvoke('get_system_info'),
    hardwareInfo: await mockInvoke('get_hardware_info'),
    lastScanResult: null,
  };
}

describe('Markdown report', () => {
  it('without any data holds only the head and the system section with fallbacks', () => {
    const text = buildMarkdownReport({}, NOW);
    expect(text).toBe(
      [
        '# Velmora System & Storage Report',
        '',
        `*Generated:* ${formatDate(NOW.getTime())}`,
        '*Application:* Velmora v1.0.0 (Linux x86_64)',
        '',
        '---',
        '',
        '## System Overview',
        '- **OS:** Linux ',
        '- **Kernel:** Unknown',
        '- **Desktop Environment:** Unknown',
        '- **Architecture:** x86_64',
        '- **Hostname:** localhost',
        '- **Uptime:** —',
        '',
      ].map((l) => `${l}\n`).join(''),
    );
  });

  it('lays out the sample data', async () => {
    const lines = buildMarkdownReport(await mockData(), NOW).split('\n');
    expect(lines.slice(7)).toEqual([
      '## System Overview',
      '- **OS:** Ubuntu 24.04 LTS (Noble Numbat)',
      '- **Kernel:** 6.8.0-generic',
      '- **Desktop Environment:** GNOME 46 (Wayland)',
      '- **Architecture:** x86_64',
      '- **Hostname:** velmora-workstation',
      '- **Uptime:** 4d 13h 0m',
      '',
      '## Hardware Specifications',
      '- **CPU:** Intel(R) Core(TM) Ultra 7 155H (16 threads)',
      '- **RAM Total:** 24 GB',
      '- **Battery:** 84% (Charging)',
      '',
      '## Storage Status',
      '- **Total Capacity:** 2048.0 GB',
      '- **Used Space:** 1228.8 GB (60%)',
      '- **Free Space:** 819.2 GB',
      '',
      '',
    ]);
  });

  it('writes the scan tables, ten largest files at most, with names escaped', () => {
    const files = Array.from({ length: 12 }, (_, i) => ({
      name: `f${i}`, readable_size: `${i} B`, path: `/d/f${i}`,
    }));
    files[0] = { name: 'a|b\nc`d', readable_size: '1 KB', path: '/x/`odd`|dir' };
    const text = buildMarkdownReport(
      {
        lastScanResult: {
          categories: [{ name: 'Documents', formatted: '2 GB', file_count: 14200, percentage: 33.6 }],
          largest_files: files,
        },
      },
      NOW,
    );
    const lines = text.split('\n');
    const cat = lines.indexOf('## Storage Category Distribution');
    expect(lines.slice(cat, cat + 6)).toEqual([
      '## Storage Category Distribution',
      '',
      '| Category | Size | Files | Percentage |',
      '| :--- | :--- | :--- | :--- |',
      '| Documents | 2 GB | 14,200 | 34% |',
      '',
    ]);
    const big = lines.indexOf('### Largest Files');
    expect(lines.slice(big, big + 5)).toEqual([
      '### Largest Files',
      '',
      '| File Name | Size | Path |',
      '| :--- | :--- | :--- |',
      '| a\\|b c\\`d | 1 KB | ``/x/`odd`\\|dir`` |',
    ]);
    expect(lines.filter((l) => l.startsWith('| f'))).toHaveLength(9);
  });

  it.each([
    ['an empty category list still writes the table head', { categories: [] }, true],
    ['no category list writes no table', { largest_files: [{ name: 'x' }] }, false],
  ])('%s', (_name, scan, hasTable) => {
    const text = buildMarkdownReport({ lastScanResult: scan }, NOW);
    expect(text.includes('| Category | Size | Files | Percentage |')).toBe(hasTable);
    expect(text.includes('### Largest Files')).toBe(false);
  });

  it.each([
    ['battery absent', null, false],
    ['battery not present', { is_present: false, percentage: 1, state: 'Full' }, false],
  ])('leaves the battery line out when %s', (_name, battery, shown) => {
    const text = buildMarkdownReport({ hardwareInfo: { cpu: {}, ram: {}, battery } }, NOW);
    expect(text.includes('**Battery:**')).toBe(shown);
    expect(text).toContain('- **CPU:** — (0 threads)\n');
  });

  it('treats answers of the wrong shape as absent', () => {
    expect(buildMarkdownReport({ storageOverview: [], hardwareInfo: 'x', systemInfo: [] }, NOW)).toBe(
      buildMarkdownReport({}, NOW),
    );
  });
});

describe('Markdown escaping', () => {
  it.each([
    ['plain', 'plain'],
    ['a|b', 'a\\|b'],
    ['line\nbreak\r\nx', 'line break x'],
    ['tick`', 'tick\\`'],
    ['back\\slash', 'back\\\\slash'],
  ])('cell %j', (input, out) => expect(markdownCell(input)).toBe(out));

  it.each([
    ['/home/a', '`/home/a`'],
    ['/a`b', '``/a`b``'],
    ['`x', '`` `x ``'],
    ['/p|q', '`/p\\|q`'],
  ])('code %j', (input, out) => expect(markdownCode(input)).toBe(out));
});

describe('JSON report', () => {
  it('has its keys in order and the records whole', async () => {
    const data = await mockData();
    const parsed = JSON.parse(buildJsonReport(data, NOW));
    expect(Object.keys(parsed)).toEqual([
      'generatedAt', 'appName', 'version', 'system', 'hardware', 'storageOverview', 'scanResult',
    ]);
    expect(parsed.generatedAt).toBe('2025-03-04T09:05:00.000Z');
    expect(parsed.storageOverview).toEqual(data.storageOverview);
    expect(parsed.scanResult).toBeNull();
    expect(buildJsonReport(data, NOW)).toContain('\n  "appName": "Velmora"');
  });
});

describe('report file name', () => {
  it.each([
    ['markdown', 'velmora-report-2025-03-04.md'],
    ['json', 'velmora-report-2025-03-04.json'],
  ])('%s', (format, name) => expect(reportFileName(format, NOW)).toBe(name));

  it('uses the date in UTC', () => {
    expect(reportFileName('markdown', new Date(Date.UTC(2025, 0, 1, 23, 59)))).toBe('velmora-report-2025-01-01.md');
  });
});

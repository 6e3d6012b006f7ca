import { describe, it, expect, vi, beforeEach } from 'vitest';
import { act, render, screen } from '@testing-library/react';

vi.mock('../lib/bridge.js', () => ({
  isInsideHost: true,
  invokeCommand: vi.fn(),
  listenToEvent: vi.fn(async () => () => {}),
}));

const { invokeCommand } = await import('../lib/bridge.js');
const { getAppState, resetAppState } = await import('../lib/store.js');
const { default: HardwareView } = await import('./HardwareView.jsx');

const REPORT = {
  cpu: { model: 'Test CPU 7', vendor: 'GenuineIntel', logical_cores: 16, physical_cores: 8, max_frequency_mhz: 4700, architecture: 'aarch64', cache_l3_bytes: null },
  gpu: [{ name: 'Test Graphics 1', vendor: 'Intel', driver_version: null }],
  ram: { total_bytes: 1, total_readable: '32 GB', swap_total_bytes: 1, swap_total_readable: '4 GB' },
  battery: { is_present: true, state: 'Discharging', percentage: 83.6, temperature_celsius: null, health_percentage: 95.5, cycle_count: 142, time_to_empty_mins: null, time_to_full_mins: null },
  system_model: 'ThinkBook 14',
  bios_version: 'R1.2',
};

let answer;
beforeEach(() => {
  localStorage.clear();
  resetAppState();
  invokeCommand.mockReset();
  invokeCommand.mockImplementation(() => answer());
});

async function mount(report) {
  answer = () => Promise.resolve(report);
  await act(async () => {
    render(<HardwareView />);
  });
}
const facts = (title) =>
  [...screen.getByText(title).closest('.hw-card').querySelectorAll('.hw-fact')].map((f) => [
    f.children[0].textContent,
    f.children[1].textContent,
  ]);
// A panel's body below its heading, line by line.
const panelLines = (title) =>
  [...screen.getByText(title).closest('.hw-card').querySelectorAll('.sys-muted, .sys-strong')].map((l) => l.textContent);
const head = () => document.querySelector('.sys-head .sys-description').textContent;

describe('HardwareView', () => {
  it('shows the model, processor, memory, graphics and battery', async () => {
    await mount(REPORT);
    expect(invokeCommand.mock.calls).toEqual([['get_hardware_info', {}]]);
    expect(head()).toBe('System model: ThinkBook 14 (BIOS R1.2)');
    expect(facts('Processor (CPU)')).toEqual([
      ['Model Name', 'Test CPU 7'],
      ['Logical Threads', '16'],
      ['Physical Cores', '8'],
      ['Max Frequency', '4700 MHz'],
      ['Architecture', 'aarch64'],
    ]);
    expect(facts('Memory & Swap')).toEqual([
      ['Installed RAM', '32 GB'],
      ['Configured Swap', '4 GB'],
      ['Memory Architecture', 'Unified System Memory'],
    ]);
    expect(panelLines('Graphics (GPU)')).toEqual(['Test Graphics 1', 'Vendor: Intel']);
    expect(facts('Power & Battery')).toEqual([
      ['Status', 'Discharging'],
      ['Percentage', '84%'],
      ['Health (Capacity)', '96%'],
      ['Cycle Count', '142'],
    ]);
    expect(screen.getByText('Discharging').className).toContain('badge-safe');
  });

  it('fills in for missing figures and leaves out unknown battery rows', async () => {
    await mount({
      cpu: { model: '', logical_cores: 0, physical_cores: 0, max_frequency_mhz: 0, architecture: '' },
      gpu: [],
      ram: {},
      battery: { ...REPORT.battery, health_percentage: null, cycle_count: null },
      system_model: null,
      bios_version: null,
    });
    expect(head()).toBe('System model: Standard Linux PC');
    expect(facts('Processor (CPU)').map((f) => f[1])).toEqual(['—', '—', '—', '—', 'x86_64']);
    expect(facts('Memory & Swap').map((f) => f[1])).toEqual(['—', '—', 'Unified System Memory']);
    expect(panelLines('Graphics (GPU)')).toEqual(['No graphics adapter detected']);
    expect(facts('Power & Battery').map((f) => f[0])).toEqual(['Status', 'Percentage']);
  });

  it.each([
    ['no battery', null],
    ['an absent battery', { ...REPORT.battery, is_present: false }],
  ])('with %s says so', async (_, battery) => {
    await mount({ ...REPORT, battery });
    expect(panelLines('Power & Battery')).toEqual(['No battery detected (Desktop Workstation / AC powered)']);
    expect(facts('Power & Battery')).toEqual([]);
  });

  it('toasts a failure and shows the fallbacks', async () => {
    answer = () => Promise.reject('lspci hung');
    await act(async () => {
      render(<HardwareView />);
    });
    expect(getAppState().notifications.map((t) => [t.type, t.message])).toEqual([
      ['danger', 'Failed to load hardware specs: lspci hung'],
    ]);
    expect(head()).toBe('System model: Standard Linux PC');
    expect(screen.getByRole('button', { name: 'Refresh' }).disabled).toBe(false);
  });
});

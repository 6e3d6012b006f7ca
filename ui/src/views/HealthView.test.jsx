import { describe, it, expect, vi, beforeEach } from 'vitest';
import { act, fireEvent, render, screen, within } from '@testing-library/react';
import { emptyStates } from '../test/shown.js';

vi.mock('../lib/bridge.js', () => ({
  isInsideHost: true,
  invokeCommand: vi.fn(),
  listenToEvent: vi.fn(async () => () => {}),
}));

const { invokeCommand } = await import('../lib/bridge.js');
const { getAppState, resetAppState } = await import('../lib/store.js');
const { default: HealthView } = await import('./HealthView.jsx');

const device = (name, extra = {}) => ({
  device_name: name,
  model: 'ext4',
  size_readable: '1 TB',
  temperature_celsius: 38,
  smart_status: 'Passed',
  power_on_hours: 10,
  reallocated_sectors: 0,
  wear_level_percentage: null,
  is_available: true,
  message: 'SMART overall-health self-assessment test result: PASSED',
  ...extra,
});

let answer;
beforeEach(() => {
  localStorage.clear();
  resetAppState();
  invokeCommand.mockReset();
  invokeCommand.mockImplementation(() => answer());
});

async function mount(devices) {
  answer = () => Promise.resolve({ devices, is_overall_available: true, global_message: 'x' });
  await act(async () => {
    render(<HealthView />);
  });
}
const card = (name) => screen.getByText(`/dev/${name}`).closest('.hl-device');

describe('HealthView', () => {
  it('draws one card per device with status, capacity, file system, temperature and message', async () => {
    await mount([
      device('nvme0n1'),
      device('sda', { smart_status: 'Warning', temperature_celsius: 0, model: 'xfs', size_readable: '4 TB' }),
      device('sdb', { smart_status: 'Unavailable', temperature_celsius: null, is_available: false, message: 'smartctl is not installed' }),
    ]);
    expect(invokeCommand.mock.calls).toEqual([['get_storage_health', {}]]);
    expect([...document.querySelectorAll('.hl-device-name')].map((e) => e.textContent)).toEqual([
      '/dev/nvme0n1', '/dev/sda', '/dev/sdb',
    ]);
    const nvme = card('nvme0n1');
    expect(within(nvme).getByText('Passed').className).toContain('badge-safe');
    expect(nvme.querySelector('.hl-device-main .sys-muted').textContent).toBe('Capacity: 1 TB • Filesystem: ext4');
    expect(nvme.querySelector('.hl-temp').textContent).toBe('Drive Temperature38.0°C');
    expect(nvme.querySelector('.hl-message-ok').textContent).toContain('PASSED');
    expect(nvme.querySelector('.hl-icon').style.color).toBe('var(--success)');

    const sda = card('sda');
    expect(within(sda).getByText('Warning').className).toContain('badge-review');
    expect(within(sda).queryByText('Drive Temperature')).toBeNull();
    expect(sda.querySelector('.hl-icon').style.color).toBe('var(--warning)');

    const sdb = card('sdb');
    expect(within(sdb).getByText('Unavailable').className).toContain('badge-neutral');
    expect(within(sdb).queryByText('Drive Temperature')).toBeNull();
    expect([...sdb.querySelector('.hl-message').children].map((line) => line.textContent)).toEqual([
      'Health information unavailable', 'smartctl is not installed',
    ]);
    expect(sdb.querySelector('.hl-message-ok')).toBeNull();
  });

  it('shows the spinner while checking, then the empty state', async () => {
    let release;
    answer = () => new Promise((resolve) => {
      release = resolve;
    });
    await act(async () => {
      render(<HealthView />);
    });
    expect(screen.getByRole('progressbar', { name: 'Checking drive health' }).parentElement.textContent).toBe(
      'Reading SMART diagnostic sectors and drive telemetry...',
    );
    expect(screen.getByRole('button', { name: 'Check Health' }).disabled).toBe(true);
    await act(async () => release({ devices: [] }));
    expect(screen.queryByRole('progressbar')).toBeNull();
    expect(emptyStates()).toEqual([['No Storage Devices Detected', 'Unable to find mounted block storage drives on the system.']]);
  });

  it('toasts a failed check and checks again on demand', async () => {
    answer = () => Promise.reject('timed out');
    await act(async () => {
      render(<HealthView />);
    });
    expect(getAppState().notifications.map((t) => [t.type, t.message])).toEqual([
      ['danger', 'Health check failed: timed out'],
    ]);
    expect(emptyStates().map(([title]) => title)).toEqual(['No Storage Devices Detected']);
    answer = () => Promise.resolve({ devices: [device('vda')] });
    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Check Health' })));
    expect([...document.querySelectorAll('.hl-device-name')].map((e) => e.textContent)).toEqual(['/dev/vda']);
    expect(emptyStates()).toEqual([]);
  });
});

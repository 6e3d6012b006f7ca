import { describe, it, expect, vi, beforeEach } from 'vitest';
import { act, fireEvent, render, screen } from '@testing-library/react';

vi.mock('../lib/bridge.js', () => ({
  isInsideHost: true,
  invokeCommand: vi.fn(),
  listenToEvent: vi.fn(async () => () => {}),
}));

const { invokeCommand } = await import('../lib/bridge.js');
const { getAppState, resetAppState } = await import('../lib/store.js');
const { default: SystemInfoView } = await import('./SystemInfoView.jsx');

const INFO = {
  os_name: 'Debian GNU/Linux',
  os_version: '13 (trixie)',
  kernel_version: '6.12.48-amd64',
  desktop_environment: 'GNOME',
  architecture: 'x86_64',
  hostname: 'box',
  uptime_secs: 7200,
  uptime_readable: '2h 0m',
  session_type: 'wayland',
  default_shell: '/bin/zsh',
  platform: 'Linux',
};

let answer;
beforeEach(() => {
  localStorage.clear();
  resetAppState();
  answer = () => Promise.resolve(INFO);
  invokeCommand.mockReset();
  invokeCommand.mockImplementation(() => answer());
});

async function mount() {
  await act(async () => {
    render(<SystemInfoView />);
  });
}
const rows = () => [...document.querySelectorAll('tbody tr')].map((r) => [...r.children].map((c) => c.textContent));

describe('SystemInfoView', () => {
  it('shows the nine rows of the report, the marked ones in monospace', async () => {
    await mount();
    expect(invokeCommand.mock.calls).toEqual([['get_system_info', {}]]);
    expect(rows()).toEqual([
      ['Operating System', 'Debian GNU/Linux 13 (trixie)'],
      ['Linux Kernel', '6.12.48-amd64'],
      ['Desktop Environment', 'GNOME'],
      ['Display Session Server', 'wayland'],
      ['System Architecture', 'x86_64'],
      ['Host Machine Name', 'box'],
      ['System Uptime', '2h 0m'],
      ['Default User Shell', '/bin/zsh'],
      ['Platform Engine', 'Linux (Local-First Architecture)'],
    ]);
    const mono = [...document.querySelectorAll('tbody td.font-mono')].map((c) => c.textContent);
    expect(mono).toEqual(['6.12.48-amd64', 'x86_64', 'box', '2h 0m', '/bin/zsh']);
  });

  it('shows the loading row while waiting, no rows without a report', async () => {
    let fail;
    answer = () => new Promise((_, reject) => {
      fail = reject;
    });
    await mount();
    expect(rows()).toEqual([['Reading system information...']]);
    await act(async () => fail('denied'));
    expect(rows()).toEqual([]);
    expect(getAppState().notifications.map((t) => [t.type, t.message])).toEqual([
      ['danger', 'Failed to load system info: denied'],
    ]);
  });

  it('keeps the previous report when a refresh fails; a wrong shape gives no rows', async () => {
    await mount();
    answer = () => Promise.reject('gone');
    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Refresh' })));
    expect(rows()).toHaveLength(9);
    answer = () => Promise.resolve([]);
    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Refresh' })));
    expect(rows()).toEqual([]);
  });
});

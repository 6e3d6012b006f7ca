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
const { default: StartupView } = await import('./StartupView.jsx');

const entry = (name, extra = {}) => ({
  id: `/home/u/.config/autostart/${name}.desktop`,
  name,
  exec: `/usr/bin/${name} --background --with-a-rather-long-option-list`,
  comment: null,
  file_path: `/home/u/.config/autostart/${name}.desktop`,
  is_enabled: true,
  source_type: 'User Autostart',
  is_editable: true,
  ...extra,
});

const ENTRIES = [
  entry('Syncthing', { comment: 'File synchronisation' }),
  entry('Redshift', { is_enabled: false, file_path: '/home/u/.config/autostart/Redshift.desktop.disabled' }),
  entry('Polkit Agent', { source_type: 'System Autostart', is_editable: false, file_path: '/etc/xdg/autostart/polkit.desktop' }),
];

let answers;
beforeEach(() => {
  localStorage.clear();
  resetAppState();
  answers = {
    get_startup_applications: () => Promise.resolve(ENTRIES),
    toggle_startup_application: () => Promise.resolve(null),
  };
  invokeCommand.mockReset();
  invokeCommand.mockImplementation((name, args) => answers[name](args));
});

async function mount() {
  await act(async () => {
    render(<StartupView />);
  });
}
const rowOf = (name) => screen.getByText(name).closest('tr');
const names = () => [...document.querySelectorAll('tbody .sys-strong')].map((n) => n.textContent);
const calls = (name) => invokeCommand.mock.calls.filter((c) => c[0] === name);
const toasts = () => getAppState().notifications.map((t) => [t.type, t.message]);

describe('StartupView', () => {
  it('lists entries with their command, source, status and toggle', async () => {
    await mount();
    expect(calls('get_startup_applications')).toEqual([['get_startup_applications', {}]]);
    const sync = rowOf('Syncthing');
    expect([...sync.cells[0].children].map((line) => line.textContent)).toEqual(['Syncthing', 'File synchronisation']);
    expect([...rowOf('Redshift').cells[0].children].map((line) => line.textContent)).toEqual(['Redshift']);
    expect(within(sync).getByText(ENTRIES[0].exec).title).toBe(ENTRIES[0].exec);
    expect(within(sync).getByText('Enabled').className).toContain('badge-safe');
    expect(within(sync).getByRole('button', { name: 'Disable' }).className).toContain('btn-secondary');
    const red = rowOf('Redshift');
    expect(within(red).getByText('Disabled').className).toContain('badge-neutral');
    expect(within(red).getByRole('button', { name: 'Enable' }).className).toContain('btn-primary');
  });

  it('keeps system items read-only with their tooltip', async () => {
    await mount();
    const button = within(rowOf('Polkit Agent')).getByRole('button', { name: 'Disable' });
    expect(button.disabled).toBe(true);
    expect(button.title).toBe('System-level item is read-only');
    expect(button.parentElement.title).toBe('System-level item is read-only');
    expect(within(rowOf('Syncthing')).getByRole('button', { name: 'Disable' }).title).toBe('');
  });

  it.each([
    ['Syncthing', { filePath: ENTRIES[0].file_path, enable: false }, 'Syncthing autostart disabled'],
    ['Redshift', { filePath: ENTRIES[1].file_path, enable: true }, 'Redshift autostart enabled'],
  ])('toggles %s without asking, toasts and reloads', async (name, args, message) => {
    await mount();
    const button = within(rowOf(name)).getByRole('button', { name: /able$/ });
    await act(async () => fireEvent.click(button));
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(calls('toggle_startup_application')).toEqual([['toggle_startup_application', args]]);
    expect(toasts()).toEqual([['success', message]]);
    expect(calls('get_startup_applications')).toHaveLength(2);
  });

  it('shows a toggle failure and does not reload', async () => {
    answers.toggle_startup_application = () => Promise.reject("File '/x' is not a user autostart entry");
    await mount();
    await act(async () => fireEvent.click(within(rowOf('Syncthing')).getByRole('button', { name: 'Disable' })));
    expect(toasts()).toEqual([['danger', "Could not update autostart: File '/x' is not a user autostart entry"]]);
    expect(calls('get_startup_applications')).toHaveLength(1);
  });

  it('shows the loading row, then the empty state', async () => {
    let release;
    answers.get_startup_applications = () => new Promise((resolve) => {
      release = resolve;
    });
    await mount();
    expect([...document.querySelectorAll('tbody tr')].map((row) => row.textContent)).toEqual(['Scanning autostart configurations...']);
    expect(screen.getByRole('button', { name: 'Refresh' }).disabled).toBe(true);
    await act(async () => release([]));
    expect(emptyStates()).toEqual([
      ['No Startup Applications Found', 'No background applications are currently set to autostart at login.'],
    ]);
    expect(screen.getByRole('button', { name: 'Refresh' }).disabled).toBe(false);
  });

  it('toasts a failed load and reloads on Refresh', async () => {
    answers.get_startup_applications = () => Promise.reject('no home');
    await mount();
    expect(toasts()).toEqual([['danger', 'Failed to load startup applications: no home']]);
    expect(emptyStates().map(([title]) => title)).toEqual(['No Startup Applications Found']);
    answers.get_startup_applications = () => Promise.resolve(ENTRIES);
    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Refresh' })));
    expect(names()).toEqual(ENTRIES.map((e) => e.name));
    expect(emptyStates()).toEqual([]);
  });
});

import { describe, it, expect, vi, beforeEach } from 'vitest';
import { configure, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { confirmation, emptyStates } from '../test/shown.js';

// Shared machines can be slow; waiting longer never makes a test pass wrongly.
configure({ asyncUtilTimeout: 5000 });

vi.mock('../lib/bridge.js', () => ({
  isInsideHost: true,
  invokeCommand: vi.fn(),
  listenToEvent: vi.fn(async () => () => {}),
}));

const { invokeCommand } = await import('../lib/bridge.js');
const { getAppState, resetAppState } = await import('../lib/store.js');
const { default: LeftoversView } = await import('./LeftoversView.jsx');

const leftover = (path, category, size) => ({
  path, category, size_bytes: size, size_readable: `${size} B`, file_count: 1, is_selected: true,
});
const CANDIDATES = [
  {
    app_name: 'OldEditor', app_id: 'OldEditor', is_app_installed: false, total_size_bytes: 3072, total_size_readable: '3 KB',
    items: [
      leftover('/h/.config/OldEditor', 'Configuration', 1024),
      leftover('/h/.cache/OldEditor', 'Cache', 1024),
      leftover('/h/.local/share/OldEditor', 'Application Data', 1024),
    ],
  },
  {
    app_name: 'firefox', app_id: 'firefox', is_app_installed: true, total_size_bytes: 512, total_size_readable: '512 B',
    items: [leftover('/h/.cache/firefox', 'Cache', 512)],
  },
];

function answer(table) {
  invokeCommand.mockImplementation((cmd, args) => {
    const entry = table[cmd];
    if (entry === undefined) return Promise.reject(`Command ${cmd} not found`);
    return typeof entry === 'function' ? entry(args) : Promise.resolve(entry);
  });
}

const card = (name) => document.querySelector(`[data-candidate="${name}"]`);
const boxes = (name) => within(card(name)).getAllByRole('checkbox');
const toasts = () => getAppState().notifications.map((n) => [n.message, n.type]);
const calls = (cmd) => invokeCommand.mock.calls.filter((c) => c[0] === cmd);

async function mount(extra = {}) {
  answer({ get_application_leftovers: CANDIDATES, ...extra });
  render(<LeftoversView />);
  await screen.findByText('OldEditor');
}

beforeEach(() => {
  localStorage.clear();
  resetAppState();
  invokeCommand.mockReset();
});

describe('LeftoversView', () => {
  it('lists groups with their badges, nothing selected, and asks without an appName', async () => {
    await mount();
    expect(calls('get_application_leftovers')).toEqual([['get_application_leftovers', {}]]);
    expect(within(card('OldEditor')).getByText('Orphaned / Removed').className).toContain('badge-review');
    expect(within(card('firefox')).getByText('App Installed').className).toContain('badge-neutral');
    expect(card('OldEditor').textContent).toContain('Total potential cleanup: 3 KB');
    expect(card('OldEditor').textContent).toContain('Configuration:/h/.config/OldEditor1024 B');
    expect(screen.getAllByRole('checkbox').filter((b) => b.checked)).toHaveLength(0);
    expect(screen.queryByText(/leftover folder\(s\) selected/)).toBeNull();
  });

  it('the group box completes a partial choice, then clears it', async () => {
    await mount();
    const [group, a, b, c] = boxes('OldEditor');
    fireEvent.click(a);
    fireEvent.click(b);
    expect(group.checked).toBe(false);
    fireEvent.click(group);
    expect([a.checked, b.checked, c.checked, group.checked]).toEqual([true, true, true, true]);
    fireEvent.click(group);
    expect([a.checked, b.checked, c.checked, group.checked]).toEqual([false, false, false, false]);
  });

  it('search hides groups by name but the choice and its size still count them', async () => {
    await mount();
    fireEvent.click(boxes('OldEditor')[1]);
    fireEvent.change(screen.getByPlaceholderText('Search candidate leftovers...'), { target: { value: 'FIRE' } });
    expect(card('OldEditor')).toBeNull();
    fireEvent.click(boxes('firefox')[0]);
    expect(document.querySelector('.cv-selection-bar').textContent).toContain('2 leftover folder(s) selected (1.5 KB)');
    fireEvent.change(screen.getByPlaceholderText('Search candidate leftovers...'), { target: { value: 'nothing' } });
    expect(emptyStates()).toEqual([[
      'No Application Leftovers Found',
      'Your configuration and cache directories are clean with no uninstalled application residue detected.',
    ]]);
    expect(card('firefox')).toBeNull();
    fireEvent.click(screen.getByRole('button', { name: 'Clear Selection' }));
    expect(document.querySelector('.cv-selection-bar')).toBeNull();
  });

  it('moves the chosen paths to the trash after confirming, then reloads with nothing selected', async () => {
    await mount({
      execute_cleanup: { success: true, freed_bytes: 1536, freed_readable: '1.5 KB', items_removed_count: 2, errors: [] },
    });
    fireEvent.click(boxes('firefox')[0]);
    fireEvent.click(boxes('OldEditor')[2]);
    fireEvent.click(screen.getByRole('button', { name: 'Move to Trash (1.5 KB)' }));
    const dialog = screen.getByRole('dialog', { name: 'Move Leftovers to Trash' });
    expect(confirmation(dialog).message).toBe(
      'Are you sure you want to move 2 selected leftover item(s) (1.5 KB) to the system Trash?',
    );
    expect([...dialog.querySelectorAll('.confirm-item')].map((e) => e.textContent)).toEqual([
      '/h/.cache/OldEditor',
      '/h/.cache/firefox',
    ]);
    fireEvent.click(within(dialog).getByRole('button', { name: 'Move to Trash' }));
    await waitFor(() => expect(screen.queryByRole('dialog')).toBeNull());
    expect(calls('execute_cleanup')).toEqual([
      ['execute_cleanup', { items: ['/h/.cache/OldEditor', '/h/.cache/firefox'], moveToTrash: true }],
    ]);
    expect(toasts()).toEqual([['Cleaned 2 leftover items (1.5 KB freed)', 'success']]);
    expect(getAppState().history.map((h) => [h.type, h.summary, h.bytesReclaimed])).toEqual([
      ['cleanup', 'Cleaned 2 app leftover items', 1536],
    ]);
    await waitFor(() => expect(calls('get_application_leftovers')).toHaveLength(2));
    await screen.findByText('OldEditor');
    expect(screen.getAllByRole('checkbox').filter((b) => b.checked)).toHaveLength(0);
  });

  it('failures: the scan and the cleanup show their toasts; the dialog stays open', async () => {
    answer({ get_application_leftovers: () => Promise.reject('worker gone') });
    render(<LeftoversView />);
    await waitFor(() => expect(toasts()).toEqual([['Scan failed: worker gone', 'danger']]));
    answer({ get_application_leftovers: CANDIDATES, execute_cleanup: () => Promise.reject('bridge down') });
    fireEvent.click(screen.getByRole('button', { name: 'Rescan Leftovers' }));
    await screen.findByText('OldEditor');
    fireEvent.click(boxes('firefox')[0]);
    fireEvent.click(screen.getByRole('button', { name: 'Move to Trash (512 B)' }));
    fireEvent.click(within(screen.getByRole('dialog')).getByRole('button', { name: 'Move to Trash' }));
    await waitFor(() => expect(toasts()).toContainEqual(['Leftover cleanup failed: bridge down', 'danger']));
    expect(confirmation(screen.getByRole('dialog', { name: 'Move Leftovers to Trash' })).items).toEqual(['/h/.cache/firefox']);
  });

  it('shows the spinner text while scanning', () => {
    answer({ get_application_leftovers: () => new Promise(() => {}) });
    render(<LeftoversView />);
    expect(screen.getByRole('status').textContent).toBe('Analyzing ~/.config, ~/.cache, and ~/.local for app residue...');
    expect(screen.getByRole('button', { name: 'Rescan Leftovers' }).disabled).toBe(true);
  });
});

import { describe, it, expect, vi, beforeEach } from 'vitest';
import { configure, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { emptyStates } from '../test/shown.js';

// Shared machines can be slow; waiting longer never makes a test pass wrongly.
configure({ asyncUtilTimeout: 5000 });

vi.mock('../lib/bridge.js', () => ({
  isInsideHost: true,
  invokeCommand: vi.fn(),
  listenToEvent: vi.fn(async () => () => {}),
}));

const { invokeCommand } = await import('../lib/bridge.js');
const { getAppState, resetAppState } = await import('../lib/store.js');
const { default: ApplicationsView, filterApplications } = await import('./ApplicationsView.jsx');

const app = (over) => ({
  id: over.name, name: '', generic_name: null, comment: null, version: null, package_type: 'System Package',
  exec: null, icon_name_or_path: null, desktop_file_path: null, install_location: null, estimated_size_bytes: null,
  estimated_size_readable: null, categories: [], is_removable: false, last_modified: null, ...over,
});
const APPS = [
  app({ name: 'Gedit', comment: 'Edit text files', exec: 'gedit %U', categories: ['GNOME', 'TextEditor'],
    desktop_file_path: '/usr/share/applications/org.gnome.gedit.desktop', install_location: '/usr/bin/gedit',
    estimated_size_bytes: 2048, estimated_size_readable: '2 KB' }),
  app({ name: 'Notes', comment: 'A plain text editor', package_type: 'Snap', version: '1.4', exec: 'snap run notes',
    install_location: '/snap/notes' }),
  app({ name: 'Painter', package_type: 'Flatpak', version: '', exec: 'flatpak run org.example.Painter',
    categories: ['Graphics'] }),
  app({ name: 'Terminal', comment: 'Shell access', package_type: 'User Desktop', exec: '/opt/term/bin/term',
    desktop_file_path: '/home/u/.local/share/applications/term.desktop' }),
  app({ name: 'Snapper', package_type: 'Snap', comment: 'Snap Package', version: '0.9', exec: 'snap run snapper' }),
];

function answer(table) {
  invokeCommand.mockImplementation((cmd, args) => {
    const entry = table[cmd];
    if (entry === undefined) return Promise.reject(`Command ${cmd} not found`);
    return typeof entry === 'function' ? entry(args) : Promise.resolve(entry);
  });
}

const names = (list) => list.map((a) => a.name);
const toasts = () => getAppState().notifications.map((n) => [n.message, n.type]);
const rowOf = (name) => screen.getByText(name).closest('tr');
const cells = (name) => within(rowOf(name)).getAllByRole('cell').map((c) => c.textContent);

beforeEach(() => {
  localStorage.clear();
  resetAppState();
  invokeCommand.mockReset();
});

describe('filterApplications', () => {
  it.each([
    ['all', '', ['Gedit', 'Notes', 'Painter', 'Terminal', 'Snapper']],
    ['all', 'editor', ['Gedit', 'Notes']], // Gedit by its category, Notes by its comment
    ['Snap', 'editor', ['Notes']],
    ['Snap', '', ['Notes', 'Snapper']],
    ['all', 'FLATPAK RUN', ['Painter']], // the command line
    ['all', 'graphics', ['Painter']],
    ['User Desktop', '', ['Terminal']],
    ['System Package', 'shell', []],
    ['all', 'zzz', []],
  ])('type %s, search %j', (type, search, expected) => {
    expect(names(filterApplications(APPS, type, search))).toEqual(expected);
  });
});

describe('ApplicationsView', () => {
  it('shows the counts, rows in order, "—" and the fallbacks of the location', async () => {
    answer({ get_installed_applications: APPS });
    render(<ApplicationsView />);
    await screen.findByText('Gedit');
    expect(invokeCommand.mock.calls[0]).toEqual(['get_installed_applications', {}]);
    expect(document.querySelector('.apps-count').textContent).toBe('Showing 5 of 5 installed applications');
    expect(cells('Gedit').slice(1, 4)).toEqual(['System Package', '2 KB', '/usr/bin/gedit']);
    expect(cells('Notes').slice(1, 4)).toEqual(['Snap', '1.4', '/snap/notes']);
    expect(cells('Painter').slice(1, 4)).toEqual(['Flatpak', '—', '—']);
    expect(cells('Terminal').slice(2, 4)).toEqual(['—', '/home/u/.local/share/applications/term.desktop']);
    const order = screen.getAllByRole('row').slice(1).map((r) => r.querySelector('.apps-name').textContent);
    expect(order).toEqual(['Gedit', 'Notes', 'Painter', 'Terminal', 'Snapper']);
    fireEvent.click(screen.getByRole('button', { name: 'Snap' }));
    expect(screen.getByRole('button', { name: 'Snap' }).className).toContain('btn-primary');
    expect(screen.getByRole('button', { name: 'All Packages' }).className).toContain('btn-secondary');
    fireEvent.change(screen.getByPlaceholderText('Search applications...'), { target: { value: 'editor' } });
    expect(document.querySelector('.apps-count').textContent).toBe('Showing 1 of 5 installed applications');
    fireEvent.change(screen.getByPlaceholderText('Search applications...'), { target: { value: 'nothing here' } });
    expect(emptyStates()).toEqual([['No Applications Match', 'Try changing your search query or filter selection.']]);
    expect(document.querySelectorAll('tbody .apps-name')).toHaveLength(0);
  });

  it('reveals the desktop file only for rows that have one; a failure shows the text alone', async () => {
    answer({ get_installed_applications: APPS, reveal_path: () => Promise.reject('Failed to reveal directory: no opener') });
    render(<ApplicationsView />);
    await screen.findByText('Gedit');
    expect(within(rowOf('Notes')).queryByTitle('Reveal .desktop Entry')).toBeNull();
    fireEvent.click(within(rowOf('Gedit')).getByTitle('Reveal .desktop Entry'));
    expect(invokeCommand).toHaveBeenLastCalledWith('reveal_path', { path: '/usr/share/applications/org.gnome.gedit.desktop' });
    await waitFor(() => expect(toasts()).toEqual([['Failed to reveal directory: no opener', 'danger']]));
  });

  it('"Leftovers" opens the leftovers view', async () => {
    answer({ get_installed_applications: APPS });
    render(<ApplicationsView />);
    await screen.findByText('Gedit');
    const button = within(rowOf('Notes')).getByRole('button', { name: 'Leftovers' });
    expect(button.title).toBe('Search leftover data & cache');
    fireEvent.click(button);
    expect(getAppState().activeTab).toBe('leftovers');
  });

  it('loading row, refresh and the failure toast', async () => {
    let finish;
    answer({ get_installed_applications: () => new Promise((ok) => { finish = ok; }) });
    render(<ApplicationsView />);
    expect([...document.querySelectorAll('tbody tr')].map((row) => row.textContent)).toEqual([
      'Scanning installed desktop packages, Flatpaks, and Snaps...',
    ]);
    expect(screen.getByRole('button', { name: 'Refresh' }).disabled).toBe(true);
    finish(APPS);
    await screen.findByText('Gedit');
    answer({ get_installed_applications: () => Promise.reject('Application scanning failed: boom') });
    fireEvent.click(screen.getByRole('button', { name: 'Refresh' }));
    await waitFor(() =>
      expect(toasts()).toEqual([['Failed to scan applications: Application scanning failed: boom', 'danger']]));
    expect([...document.querySelectorAll('tbody .apps-name')].map((n) => n.textContent)).toEqual([
      'Gedit', 'Notes', 'Painter', 'Terminal', 'Snapper',
    ]);
  });
});

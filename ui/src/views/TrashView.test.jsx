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
const { default: TrashView, decodeTrashPath, formatDeletionDate } = await import('./TrashView.jsx');

const OVERVIEW = {
  total_bytes: 3 * 1024 * 1024,
  total_readable: '3 MB',
  file_count: 2,
  items: [
    { id: 'photos', name: 'photos', original_path: '/home/u/My%20Pictures/photos', trash_path: '/t/files/photos',
      size_bytes: 2 * 1024 * 1024, size_readable: '2 MB', deletion_date: '2024-05-01T12:30:45', is_dir: true },
    { id: 'notes.txt', name: 'notes.txt', original_path: 'Unknown (trashed notes.txt)', trash_path: '/t/files/notes.txt',
      size_bytes: 1024 * 1024, size_readable: '1 MB', deletion_date: null, is_dir: false },
  ],
};

function answer(table) {
  invokeCommand.mockImplementation((cmd, args) => {
    const entry = table[cmd];
    if (entry === undefined) return Promise.reject(`Command ${cmd} not found`);
    return typeof entry === 'function' ? entry(args) : Promise.resolve(entry);
  });
}

const toasts = () => getAppState().notifications.map((n) => [n.message, n.type]);
const calls = (cmd) => invokeCommand.mock.calls.filter((c) => c[0] === cmd);
const cells = (name) => within(screen.getByText(name).closest('tr')).getAllByRole('cell').map((c) => c.textContent);
const itemNames = () => [...document.querySelectorAll('tbody .trash-name')].map((n) => n.textContent);

beforeEach(() => {
  localStorage.clear();
  resetAppState();
  invokeCommand.mockReset();
});

describe('trash texts', () => {
  it.each([
    ['/home/u/My%20Docs/a.txt', '/home/u/My Docs/a.txt'],
    ['/home/u/caf%C3%A9/100%25', '/home/u/café/100%'],
    ['/home/u/50%off', '/home/u/50%off'], // no escape: stays
    ['/home/u/%zz%4', '/home/u/%zz%4'],
    ['/home/u/bad%FF', '/home/u/bad\uFFFD'],
    ['/home/u/plain', '/home/u/plain'],
    ['Unknown (trashed a%20b)', 'Unknown (trashed a%20b)'],
  ])('decodes %s', (stored, shown) => {
    expect(decodeTrashPath(stored)).toBe(shown);
  });

  it.each([
    ['2024-05-01T12:30:45', '2024-05-01 12:30:45'],
    ['2024-05-01T12:30:45.123+02:00', '2024-05-01 12:30:45'],
    ['2024-05-01', '2024-05-01'],
    [null, '—'],
    ['', '—'],
    [undefined, '—'],
  ])('deletion date %j', (value, shown) => {
    expect(formatDeletionDate(value)).toBe(shown);
  });
});

describe('TrashView', () => {
  it('lists the items with decoded locations and dates', async () => {
    answer({ get_trash_items: OVERVIEW });
    render(<TrashView />);
    await screen.findByText('photos');
    expect(document.querySelector('.cv-head').textContent).toContain('System Trash ManagementCurrent size: 3 MB (2 items)');
    expect(cells('photos').slice(0, 4)).toEqual(['photos', '/home/u/My Pictures/photos', '2 MB', '2024-05-01 12:30:45']);
    expect(cells('notes.txt').slice(1, 4)).toEqual(['Unknown (trashed notes.txt)', '1 MB', '—']);
    expect(screen.getByText('/home/u/My Pictures/photos').title).toBe('/home/u/My Pictures/photos');
    expect(screen.getByText('photos').closest('tr').querySelector('[data-icon]').dataset.icon).toBe('folder');
    expect(screen.getByRole('button', { name: 'Empty Trash' }).disabled).toBe(false);
  });

  it('restores at once, without asking, then reloads; a refusal is a danger toast', async () => {
    answer({ get_trash_items: OVERVIEW, restore_trash_item: null });
    render(<TrashView />);
    await screen.findByText('photos');
    const restore = within(screen.getByText('photos').closest('tr')).getByRole('button', { name: 'Restore' });
    expect(restore.title).toBe('Restore to original path');
    fireEvent.click(restore);
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(calls('restore_trash_item')).toEqual([['restore_trash_item', { trashId: 'photos' }]]);
    await waitFor(() => expect(toasts()).toEqual([['Item restored to original location', 'success']]));
    await waitFor(() => expect(calls('get_trash_items')).toHaveLength(2));
    answer({ get_trash_items: OVERVIEW, restore_trash_item: () => Promise.reject("Restore target '/home/u/x' already exists") });
    await screen.findByText('notes.txt');
    fireEvent.click(within(screen.getByText('notes.txt').closest('tr')).getByRole('button', { name: 'Restore' }));
    await waitFor(() =>
      expect(toasts()).toContainEqual(["Restore failed: Restore target '/home/u/x' already exists", 'danger']));
  });

  it('empties the trash behind a danger confirmation with the permanent warning', async () => {
    answer({ get_trash_items: OVERVIEW, empty_trash: 3 * 1024 * 1024 });
    render(<TrashView />);
    await screen.findByText('photos');
    fireEvent.click(screen.getByRole('button', { name: 'Empty Trash' }));
    const dialog = screen.getByRole('dialog', { name: 'Empty System Trash' });
    expect(confirmation(dialog).message).toBe(
      'Are you sure you want to permanently delete all 2 item(s) in the Trash totaling 3 MB? This action cannot be undone.',
    );
    expect(dialog.querySelector('.danger-banner').textContent).toBe(
      'Warning: This operation will permanently delete items without using Trash.');
    expect([...dialog.querySelectorAll('.confirm-item')].map((e) => e.textContent)).toEqual(['photos (2 MB)', 'notes.txt (1 MB)']);
    const confirm = within(dialog).getByRole('button', { name: 'Empty Trash Permanently' });
    expect(confirm.className).toContain('btn-danger');
    fireEvent.click(confirm);
    await waitFor(() => expect(screen.queryByRole('dialog')).toBeNull());
    expect(calls('empty_trash')).toEqual([['empty_trash', {}]]);
    expect(toasts()).toEqual([['Trash emptied (3 MB permanently deleted)', 'success']]);
    expect(getAppState().history[0]).toMatchObject({ type: 'cleanup', summary: 'Emptied system Trash', bytesReclaimed: 3145728 });
    await waitFor(() => expect(calls('get_trash_items')).toHaveLength(2));
  });

  it('a failed emptying keeps the dialog open; a failed load says so', async () => {
    answer({ get_trash_items: OVERVIEW, empty_trash: () => Promise.reject('boom') });
    render(<TrashView />);
    await screen.findByText('photos');
    fireEvent.click(screen.getByRole('button', { name: 'Empty Trash' }));
    fireEvent.click(screen.getByRole('button', { name: 'Empty Trash Permanently' }));
    await waitFor(() => expect(toasts()).toEqual([['Failed to empty trash: boom', 'danger']]));
    expect(confirmation(screen.getByRole('dialog', { name: 'Empty System Trash' })).items).toEqual(['photos (2 MB)', 'notes.txt (1 MB)']);
    answer({ get_trash_items: () => Promise.reject('unreadable') });
    fireEvent.click(screen.getByRole('button', { name: 'Cancel' }));
    fireEvent.click(screen.getByRole('button', { name: 'Refresh' }));
    await waitFor(() => expect(toasts()).toContainEqual(['Failed to load trash: unreadable', 'danger']));
    expect(itemNames()).toEqual(['photos', 'notes.txt']);
  });

  it.each([
    ['an empty trash', { total_bytes: 0, total_readable: '0 B', file_count: 0, items: [] }],
    ['an answer of the wrong shape', []],
  ])('%s: empty state and "Empty Trash" disabled', async (_, overview) => {
    answer({ get_trash_items: overview });
    render(<TrashView />);
    await screen.findByText('Trash is Empty');
    expect(emptyStates()).toEqual([['Trash is Empty', 'There are currently no items in your system Trash.']]);
    expect(screen.getByRole('button', { name: 'Empty Trash' }).disabled).toBe(true);
    expect(document.querySelector('.cv-head').textContent).toContain('Current size: 0 B (0 items)');
  });

  it('shows the reading row while loading', () => {
    answer({ get_trash_items: () => new Promise(() => {}) });
    render(<TrashView />);
    expect([...document.querySelectorAll('tbody tr')].map((row) => row.textContent)).toEqual(['Reading system trash...']);
    expect(screen.getByRole('button', { name: 'Refresh' }).disabled).toBe(true);
    expect(screen.getByRole('button', { name: 'Empty Trash' }).disabled).toBe(true);
  });
});

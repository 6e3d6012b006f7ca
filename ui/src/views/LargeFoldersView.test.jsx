import { describe, it, expect, vi, beforeEach } from 'vitest';
import { act, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import LargeFoldersView from './LargeFoldersView.jsx';
import { invokeCommand } from '../lib/bridge.js';
import { getAppState, resetAppState } from '../lib/store.js';
import { createFakeBridge } from '../test/fakeBridge.js';
import { emptyStates } from '../test/shown.js';

vi.mock('../lib/bridge.js', () => ({ invokeCommand: vi.fn() }));

const bridge = createFakeBridge();
const toasts = () => getAppState().notifications.map((t) => [t.type, t.message]);

const folder = (parent, name, files) => ({
  path: `${parent}/${name}`, name, size: files * 1000, file_count: files, folder_count: 3, readable_size: `${files} KB`,
});
const location = () => document.querySelector('.ff-location').textContent;
const folderNames = () => [...document.querySelectorAll('tbody .ff-file-name')].map((n) => n.textContent);
const FOLDER_NAMES = ['u', 'v'];

beforeEach(() => {
  localStorage.clear();
  resetAppState();
  bridge.reset();
  invokeCommand.mockImplementation(bridge.invoke);
  bridge.on('get_large_folders', ({ targetPath }) =>
    targetPath === '/home' ? [folder('/home', 'u', 12345), folder('/home', 'v', 2)] : [],
  );
});

describe('large folder finder', () => {
  it('lists /home with 50 rows on mount, counts digit-grouped', async () => {
    render(<LargeFoldersView />);
    const row = (await screen.findByText('u')).closest('tr');
    expect(bridge.argsOf('get_large_folders')).toEqual([{ targetPath: '/home', limit: 50 }]);
    expect(within(row).getAllByRole('cell').map((c) => c.textContent).slice(1, 4)).toEqual(['12,345', '3', '12345 KB']);
    expect(location()).toBe('/home');
  });

  it.each([
    ['Explore', (row) => fireEvent.click(within(row).getByRole('button', { name: 'Explore' }))],
    ['the name', (row) => fireEvent.click(within(row).getByText('v'))],
  ])('%s lists the folder; an empty answer names it in the empty state', async (_how, click) => {
    render(<LargeFoldersView />);
    click((await screen.findByText('v')).closest('tr'));
    await screen.findByText('No subdirectories found in /home/v.');
    expect(emptyStates()).toEqual([['No Folders Found', 'No subdirectories found in /home/v.']]);
    expect(location()).toBe('/home/v');
    fireEvent.click(screen.getByRole('button', { name: 'Refresh' }));
    expect(bridge.argsOf('get_large_folders').at(-1)).toEqual({ targetPath: '/home/v', limit: 50 });
  });

  it('a refused listing keeps the location and the rows', async () => {
    render(<LargeFoldersView />);
    const row = (await screen.findByText('u')).closest('tr');
    bridge.fail('get_large_folders', 'Large folders scan failed: boom');
    fireEvent.click(within(row).getByRole('button', { name: 'Explore' }));
    await waitFor(() => expect(toasts()).toEqual([['danger', 'Scan failed: Large folders scan failed: boom']]));
    expect(location()).toBe('/home');
    expect(folderNames()).toEqual(FOLDER_NAMES);
  });

  it('the location moves only with the answer; an answer after leaving the view is dropped', async () => {
    const { unmount } = render(<LargeFoldersView />);
    const row = (await screen.findByText('u')).closest('tr');
    bridge.hold('get_large_folders');
    fireEvent.click(within(row).getByRole('button', { name: 'Explore' }));
    expect([...document.querySelectorAll('tbody tr')].map((r) => r.textContent)).toEqual(['Calculating folder sizes...']);
    expect(screen.getByRole('button', { name: 'Refresh' }).disabled).toBe(true);
    expect(location()).toBe('/home');
    unmount();
    const [late] = bridge.waiting('get_large_folders');
    await act(async () => late.reject('Large folders scan failed: late'));
    expect(toasts()).toEqual([]);
  });

  it('a refused reveal shows the rejection alone', async () => {
    bridge.fail('reveal_path', 'Failed to reveal directory: x');
    render(<LargeFoldersView />);
    const row = (await screen.findByText('u')).closest('tr');
    fireEvent.click(within(row).getByTitle('Reveal in File Manager'));
    await waitFor(() => expect(toasts()).toEqual([['danger', 'Failed to reveal directory: x']]));
  });
});

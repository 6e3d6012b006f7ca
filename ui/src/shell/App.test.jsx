import { describe, it, expect, vi, beforeEach, afterEach } from 'vitest';
import { act, fireEvent, render, screen, within } from '@testing-library/react';
import { VIEW_TABLE } from './viewTable.js';

const listeners = {};
const detached = [];
let answers = {};

vi.mock('../lib/bridge.js', () => ({
  isInsideHost: true,
  invokeCommand: vi.fn((name) =>
    Object.prototype.hasOwnProperty.call(answers, name) ? answers[name]() : Promise.reject(`Command ${name} not found`),
  ),
  listenToEvent: vi.fn(async (name, handler) => {
    listeners[name] = handler;
    return () => detached.push(name);
  }),
}));

vi.mock('../views/StorageView.jsx', () => ({
  default: ({ onScanComplete }) => (
    <button type="button" onClick={() => onScanComplete({ root_path: '/home/u', file_count: 184502 })}>
      finish scan
    </button>
  ),
}));

const { invokeCommand } = await import('../lib/bridge.js');
const { default: App } = await import('./App.jsx');
const { getAppState, resetAppState, setAppState, HISTORY_KEY, THEME_KEY } = await import('../lib/store.js');

const OVERVIEW = {
  total_space: 2 * 1024 ** 4,
  used_space: Math.round(1.2 * 1024 ** 4),
  free_space: Math.round(0.8 * 1024 ** 4),
  usage_percentage: 60.0,
};

async function mountApp() {
  let utils;
  await act(async () => {
    utils = render(<App />);
  });
  return utils;
}

const header = () => screen.getByRole('banner');
// The header's title and subtitle as shown; a missing subtitle reads null.
const headerTexts = () => [
  header().querySelector('.header-title').textContent, header().querySelector('.header-subtitle')?.textContent ?? null,
];

beforeEach(() => {
  localStorage.clear();
  resetAppState();
  detached.length = 0;
  for (const k of Object.keys(listeners)) delete listeners[k];
  answers = {
    get_storage_overview: () => Promise.resolve(OVERVIEW),
    get_system_info: () => Promise.resolve({ os_name: 'Debian' }),
    get_hardware_info: () => Promise.resolve({ cpu: {}, ram: {} }),
  };
  invokeCommand.mockClear();
  vi.spyOn(console, 'warn').mockImplementation(() => {});
  vi.spyOn(console, 'error').mockImplementation(() => {});
});

afterEach(() => vi.useRealTimers());

describe('sidebar and header', () => {
  it('lists six groups and 23 items in order', async () => {
    const { container } = await mountApp();
    const groups = [...container.querySelectorAll('.sidebar-group-title')].map((g) => g.textContent);
    expect(groups).toEqual(['Overview', 'Storage & Analysis', 'Applications & Cleanup', 'Performance', 'System', 'Preferences']);
    const items = [...container.querySelectorAll('.sidebar-item')].map((b) => b.dataset.view);
    expect(items).toEqual(VIEW_TABLE.map((v) => v.id));
    expect(container.querySelector('[data-view="cleanup"] .sidebar-badge').textContent).toBe('Hub');
  });

  it.each(VIEW_TABLE.map((v) => [v.id, v.label, v.title, v.subtitle]))(
    'clicking %s shows its title and subtitle',
    async (id, label, title, subtitle) => {
      const { container } = await mountApp();
      fireEvent.click(container.querySelector(`[data-view="${id}"]`));
      expect(getAppState().activeTab).toBe(id);
      expect(headerTexts()).toEqual([title, subtitle]);
      expect(container.querySelector('.sidebar-item.active').textContent).toContain(label);
    },
  );

  it('shows the root storage footer once the overview is fetched', async () => {
    const { container } = await mountApp();
    const footer = container.querySelector('.sidebar-footer');
    expect(footer.textContent).toContain('Root Storage');
    expect(footer.textContent).toContain('60%');
    expect(footer.textContent).toContain('1.2 TB / 2 TB');
  });

  it.each([
    ['a rejection', () => Promise.reject('boom')],
    ['an answer of the wrong shape', () => Promise.resolve([])],
  ])('has no footer after %s', async (_name, answer) => {
    answers.get_storage_overview = answer;
    const { container } = await mountApp();
    expect(container.querySelector('.sidebar-footer')).toBeNull();
  });
});

describe('events', () => {
  it.each([
    ['storage', 'Storage Analyzer', 'storage'],
    ['not-a-view', 'Velmora', null],
  ])('navigate-to %j shows %s', async (payload, title, highlighted) => {
    const { container } = await mountApp();
    act(() => listeners['navigate-to']({ event: 'navigate-to', id: 1, payload }));
    expect(headerTexts()[0]).toBe(title);
    const active = container.querySelector('.sidebar-item.active');
    expect(active ? active.dataset.view : null).toBe(highlighted);
    if (!highlighted) expect(container.querySelector('.header-subtitle')).toBeNull();
  });

  it.each([[42], [null], [''], [{ view: 'storage' }], [['storage']]])(
    'ignores a navigate-to payload of %j',
    async (payload) => {
      await mountApp();
      act(() => listeners['navigate-to']({ payload }));
      expect(getAppState().activeTab).toBe('overview');
    },
  );

  it('scan-progress stores the payload and ends "Analyzing" when complete', async () => {
    await mountApp();
    const running = { current_path: '/home/a', files_scanned: 3, folders_scanned: 1, bytes_scanned: 10,
      progress_percent: null, phase: 'Scanning', is_complete: false };
    act(() => listeners['scan-progress']({ payload: running }));
    expect(getAppState().scanProgress).toEqual(running);
    expect(header().querySelector('.analyzing-pill').textContent).toBe('Analyzing');
    expect(screen.getByTitle('Rescan').disabled).toBe(true);
    act(() => listeners['scan-progress']({ payload: { ...running, progress_percent: 100, is_complete: true } }));
    expect(getAppState().isScanning).toBe(false);
    expect(within(header()).queryByText('Analyzing')).toBeNull();
    act(() => listeners['scan-progress']({ payload: 'garbage' }));
    expect(getAppState().scanProgress.is_complete).toBe(true);
  });

  it('detaches both listeners on unmount', async () => {
    const { unmount } = await mountApp();
    unmount();
    expect(detached.sort()).toEqual(['navigate-to', 'scan-progress']);
  });
});

// jsdom lays nothing out: the list is 200 px tall, each item a 28 px slot under the one before,
// and scrolling is clamped to the list's extent as a browser does.
function layOutSidebar(container) {
  const nav = container.querySelector('.sidebar-nav');
  const items = [...container.querySelectorAll('.sidebar-item')];
  const slot = 28;
  const height = 200;
  const max = items.length * slot - height;
  let top = 0;
  Object.defineProperty(nav, 'scrollTop', {
    configurable: true,
    get: () => top,
    set: (v) => { top = Math.max(0, Math.min(max, v)); },
  });
  vi.spyOn(HTMLElement.prototype, 'getBoundingClientRect').mockImplementation(function rect() {
    if (this === nav) return { top: 0, bottom: height, height };
    const at = items.indexOf(this);
    if (at < 0) return { top: 0, bottom: 0, height: 0 };
    return { top: at * slot - top, bottom: (at + 1) * slot - top, height: slot };
  });
  const shown = (id) => {
    const box = container.querySelector(`[data-view="${id}"]`).getBoundingClientRect();
    return box.top >= 0 && box.bottom <= height;
  };
  return { nav, shown };
}

describe('sidebar taller than the window', () => {
  afterEach(() => vi.restoreAllMocks());

  it('scrolls the item chosen by a shortcut or the quick search into view, and no further', async () => {
    const { container } = await mountApp();
    const { nav, shown } = layOutSidebar(container);
    expect(shown('settings')).toBe(false);

    fireEvent.keyDown(window, { key: ',', ctrlKey: true });
    expect(shown('settings')).toBe(true);
    expect(nav.scrollTop).toBe(23 * 28 - 200); // the last item: the end of the list

    fireEvent.keyDown(window, { key: 'k', ctrlKey: true });
    const search = screen.getByRole('dialog', { name: 'Quick Search' });
    fireEvent.change(within(search).getByRole('textbox'), { target: { value: 'Dashboard' } });
    fireEvent.keyDown(within(search).getByRole('textbox'), { key: 'Enter' });
    expect(getAppState().activeTab).toBe('overview');
    expect(shown('overview')).toBe(true);
    expect(nav.scrollTop).toBe(0);

    // An item already in sight is not moved: choosing the fourth item leaves the list where it is.
    fireEvent.click(container.querySelector('[data-view="explorer"]'));
    expect(nav.scrollTop).toBe(0);
    // One just below the edge comes up by its own height and the margin only.
    act(() => setAppState({ activeTab: VIEW_TABLE[7].id }));
    expect(nav.scrollTop).toBe(8 * 28 - 200 + 8);
    expect(shown(VIEW_TABLE[7].id)).toBe(true);
  });
});

describe('keyboard shortcuts', () => {
  it('Ctrl+K toggles the quick search and Escape closes the shell dialogs', async () => {
    await mountApp();
    fireEvent.keyDown(window, { key: 'k', ctrlKey: true });
    expect(getAppState().isSearchOpen).toBe(true);
    expect(within(screen.getByRole('dialog', { name: 'Quick Search' })).getAllByRole('option')).toHaveLength(VIEW_TABLE.length);
    fireEvent.keyDown(window, { key: 'K', metaKey: true });
    expect(getAppState().isSearchOpen).toBe(false);
    act(() => setAppState({ isSearchOpen: true, isExportOpen: true, confirmModal: { title: 'Sure?' } }));
    fireEvent.keyDown(window, { key: 'Escape' });
    expect(getAppState()).toMatchObject({ isSearchOpen: false, isExportOpen: false, confirmModal: null });
    expect(screen.queryByRole('dialog')).toBeNull();
  });

  it('Ctrl+comma opens the settings', async () => {
    await mountApp();
    fireEvent.keyDown(window, { key: ',', ctrlKey: true });
    expect(headerTexts()).toEqual(['Preferences & Settings', 'Configure appearance, exclusions & privacy rules']);
    expect(getAppState().activeTab).toBe('settings');
  });

  it('Ctrl+R refreshes during a scan without reloading', async () => {
    await mountApp();
    act(() => setAppState({ isScanning: true }));
    invokeCommand.mockClear();
    const event = new KeyboardEvent('keydown', { key: 'r', ctrlKey: true, cancelable: true });
    await act(async () => {
      window.dispatchEvent(event);
    });
    expect(event.defaultPrevented).toBe(true);
    expect(invokeCommand.mock.calls.map((c) => c[0]).sort()).toEqual(
      ['get_hardware_info', 'get_storage_overview', 'get_system_info'],
    );
    expect(screen.getAllByRole('status').map((t) => t.textContent)).toEqual(['Refreshed system overview']);
  });
});

describe('theme and history', () => {
  it('toggles the theme, applies it and stores it', async () => {
    await mountApp();
    fireEvent.click(screen.getByTitle('Switch to Light Mode'));
    expect(document.documentElement.getAttribute('data-theme')).toBe('light');
    expect(localStorage.getItem(THEME_KEY)).toBe('light');
    fireEvent.click(screen.getByTitle('Switch to Dark Mode'));
    expect(localStorage.getItem(THEME_KEY)).toBe('dark');
  });

  it('starts with a corrupt stored history', async () => {
    localStorage.setItem(HISTORY_KEY, '{"not": "a list"');
    resetAppState();
    const { container } = await mountApp();
    expect(container.querySelectorAll('.app-container .sidebar-item')).toHaveLength(VIEW_TABLE.length);
    expect(headerTexts()).toEqual(['System Overview', 'Storage state & machine performance']);
    expect(getAppState().history).toEqual([]);
  });
});

describe('store confirmation', () => {
  it('runs the action and clears the request', async () => {
    await mountApp();
    const onConfirm = vi.fn();
    act(() => setAppState({ confirmModal: { title: 'Empty it?', message: 'Sure', danger: true, confirmText: 'Empty', onConfirm } }));
    fireEvent.click(screen.getByText('Empty'));
    expect(onConfirm).toHaveBeenCalledTimes(1);
    expect(getAppState().confirmModal).toBeNull();
  });

  // The sidebar behind an open dialog never gets the focus, so Enter cannot
  // switch the view under it; Escape closes the dialog and the focus goes back
  // to the sidebar item the user was on.
  it('keeps the focus away from the sidebar while it is open', async () => {
    await mountApp();
    const item = document.querySelector('.sidebar-item[data-view="trash"]');
    act(() => item.focus());
    act(() => setAppState({ confirmModal: { title: 'Empty it?', message: 'Sure', onConfirm: () => {} } }));
    const dialog = screen.getByRole('dialog', { name: 'Empty it?' });
    for (let i = 0; i < 8; i += 1) {
      fireEvent.keyDown(document.activeElement, { key: 'Tab', shiftKey: i % 3 === 0 });
      expect(dialog.contains(document.activeElement)).toBe(true);
    }
    fireEvent.keyDown(document.activeElement, { key: 'Escape' });
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(document.activeElement).toBe(item);
    expect(getAppState().activeTab).toBe('overview');
  });
});

describe('scan completed', () => {
  it('fetches the overview again and records the scan', async () => {
    await mountApp();
    act(() => setAppState({ activeTab: 'storage' }));
    invokeCommand.mockClear();
    await act(async () => {
      fireEvent.click(screen.getByText('finish scan'));
    });
    expect(invokeCommand).toHaveBeenCalledWith('get_storage_overview', {});
    expect(getAppState().history[0]).toMatchObject({
      type: 'scan', summary: 'Scanned 184,502 files in /home/u', bytesReclaimed: 0,
    });
  });
});

import { describe, it, expect, vi, beforeEach } from 'vitest';
import { configure, act, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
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
const { default: CleanupView } = await import('./CleanupView.jsx');
const { default: CacheView } = await import('./CacheView.jsx');

const item = (id, categoryId, path, size, level = 'Safe') => ({
  id, name: `Name ${id}`, path, size_bytes: size, size_readable: `${size} B`, category_id: categoryId,
  safety_level: level, description: 'd', is_selected: level === 'Safe', file_count: 1, last_modified: null,
});
const category = (id, title, level, defaultSelected, items) => ({
  id, title, description: `About ${title}`, default_selected: defaultSelected, safety_level: level,
  total_bytes: items.reduce((s, i) => s + i.size_bytes, 0), total_readable: `${title} total`, items,
});

// Safe categories (one not selected by default, holding a Review item), and
// two Review categories.
const CATALOGUE = {
  total_reclaimable_bytes: 31000,
  total_reclaimable_readable: '30.3 KB',
  safe_reclaimable_bytes: 6000,
  safe_reclaimable_readable: '5.9 KB',
  categories: [
    category('thumbnails', 'Thumbnail Caches', 'Safe', true, [item('thumb_item', 'thumbnails', '/h/.cache/thumbnails', 1000)]),
    category('browser_caches', 'Browser Caches', 'Safe', true, [
      item('browser_Chromium Cache', 'browser_caches', '/h/.cache/chromium', 2000),
      item('browser_Brave Cache', 'browser_caches', '/h/.cache/BraveSoftware', 1000),
    ]),
    category('dev_caches', 'Package & Developer Caches', 'Safe', false, [
      item('dev_Pip Package Cache', 'dev_caches', '/h/.cache/pip', 1000),
      item('dev_Cargo Registry Cache', 'dev_caches', '/h/.cargo/registry/cache', 1000, 'Review'),
    ]),
    category('old_downloads', 'Old Downloads (> 30 days)', 'Review', false, [
      item('old_dl_big.iso', 'old_downloads', '/h/Downloads/big.iso', 20000, 'Review'),
    ]),
    category('temp_files', 'Temporary Scratch Files', 'Review', false, [
      item('tmp_tmp.abc', 'temp_files', '/tmp/tmp.abc', 5000, 'Review'),
    ]),
  ],
};
const SAFE_IDS = ['thumb_item', 'browser_Chromium Cache', 'browser_Brave Cache', 'dev_Pip Package Cache', 'dev_Cargo Registry Cache'];

function answer(table) {
  invokeCommand.mockImplementation((cmd, args) => {
    const entry = table[cmd];
    if (entry === undefined) return Promise.reject(`Command ${cmd} not found`);
    return typeof entry === 'function' ? entry(args) : Promise.resolve(entry);
  });
}

const itemBox = (id) =>
  within([...document.querySelectorAll('[data-item]')].find((r) => r.dataset.item === id)).getByRole('checkbox');
const categoryBox = (title) => screen.getByRole('checkbox', { name: `Select ${title}` });
const checkedIds = () => [...document.querySelectorAll('[data-item]')].filter((r) => r.querySelector('input').checked).map((r) => r.dataset.item);
const toasts = () => getAppState().notifications.map((n) => [n.message, n.type]);
const calls = (cmd) => invokeCommand.mock.calls.filter((c) => c[0] === cmd);

beforeEach(() => {
  localStorage.clear();
  resetAppState();
  invokeCommand.mockReset();
});

const VIEWS = [
  {
    name: 'cleanup center', View: CleanupView, cleanText: /^Review & Clean \(/, rescan: 'Rescan',
    confirmTitle: 'Review and Confirm Cleanup', confirmText: 'Perform Safe Cleanup',
    message: (n, s) => `You are about to clean ${n} selected item(s) freeing approximately ${s}. All items will be safely moved to the system Trash.`,
    toast: 'Cleaned 3 item(s) (1.5 MB freed)', summary: 'System cleanup removed 3 items',
    loadFailure: 'Scan failed: disk on fire', cleanupFailure: 'Cleanup failed: worker died',
    empty: ['System is Completely Clean', 'No temporary files, old caches, or reclaimable items were found.'],
    loading: 'Scanning potential cleanup targets across your system...',
  },
  {
    name: 'cache analyzer', View: CacheView, cleanText: /^Clean Selected \(/, rescan: 'Rescan Caches',
    confirmTitle: 'Clean Selected Cache Locations', confirmText: 'Clean Caches',
    message: (n, s) => `Are you sure you want to clean ${n} cache location(s) totaling ${s}? Items will be moved to the system Trash.`,
    toast: 'Cleaned 3 cache directories (1.5 MB freed)', summary: 'Cleaned 3 cache items',
    loadFailure: 'Cache scan failed: disk on fire', cleanupFailure: 'Cache cleanup failed: worker died',
    empty: ['No Caches Found', 'Your application caches and temporary storage are clean.'],
    loading: 'Analyzing cache locations and calculating safety risks...',
  },
];

describe.each(VIEWS)('$name', (v) => {
  async function mount(extra = {}) {
    answer({ scan_cleanup_candidates: CATALOGUE, ...extra });
    render(<v.View />);
    await screen.findByText('Thumbnail Caches');
  }

  it('preselects whole Safe or default categories, Review items inside them included', async () => {
    await mount();
    expect(checkedIds()).toEqual(SAFE_IDS);
    expect(categoryBox('Package & Developer Caches').checked).toBe(true);
    expect(categoryBox('Old Downloads (> 30 days)').checked).toBe(false);
    expect(screen.getByRole('button', { name: v.cleanText }).textContent).toContain('(5.9 KB)');
    expect(screen.getAllByText('Safe to remove')).toHaveLength(3);
    expect(screen.getAllByText('Review first')).toHaveLength(2);
    expect(screen.getAllByText('Review first')[0].className).toContain('badge-review');
    expect(calls('scan_cleanup_candidates')[0][1]).toEqual({});
  });

  it('a partly chosen category is mixed; pressing it chooses all, pressing again none', async () => {
    await mount();
    fireEvent.click(itemBox('browser_Brave Cache'));
    const box = categoryBox('Browser Caches');
    expect(box.checked).toBe(false);
    expect(box.indeterminate).toBe(true);
    expect(categoryBox('Thumbnail Caches').indeterminate).toBe(false);
    fireEvent.click(box);
    expect(box.checked).toBe(true);
    expect(box.indeterminate).toBe(false);
    fireEvent.click(box);
    expect(itemBox('browser_Brave Cache').checked).toBe(false);
    expect(itemBox('browser_Chromium Cache').checked).toBe(false);
    expect(itemBox('thumb_item').checked).toBe(true);
  });

  it('confirms with ids, sends paths in catalogue order to the trash, then toasts, records and reloads', async () => {
    await mount({
      execute_cleanup: { success: true, freed_bytes: 1572864, freed_readable: '1.5 MB', items_removed_count: 3, errors: [] },
    });
    // Chosen out of order: the request still follows the catalogue.
    for (const id of SAFE_IDS.slice(1)) fireEvent.click(itemBox(id));
    fireEvent.click(itemBox('tmp_tmp.abc'));
    fireEvent.click(itemBox('old_dl_big.iso'));
    fireEvent.click(screen.getByRole('button', { name: v.cleanText }));
    const dialog = screen.getByRole('dialog', { name: v.confirmTitle });
    expect(confirmation(dialog).message).toBe(v.message(3, '25.4 KB'));
    expect([...dialog.querySelectorAll('.confirm-item')].map((e) => e.textContent)).toEqual(['thumb_item', 'old_dl_big.iso', 'tmp_tmp.abc']);
    expect(dialog.querySelector('.danger-banner')).toBeNull();
    expect(within(dialog).getByRole('button', { name: v.confirmText }).className).toContain('btn-primary');
    fireEvent.click(within(dialog).getByRole('button', { name: v.confirmText }));
    await waitFor(() => expect(screen.queryByRole('dialog')).toBeNull());
    expect(calls('execute_cleanup')).toEqual([
      ['execute_cleanup', { items: ['/h/.cache/thumbnails', '/h/Downloads/big.iso', '/tmp/tmp.abc'], moveToTrash: true }],
    ]);
    expect(toasts()).toEqual([[v.toast, 'success']]);
    expect(getAppState().history.map((h) => [h.type, h.summary, h.bytesReclaimed])).toEqual([['cleanup', v.summary, 1572864]]);
    await waitFor(() => expect(calls('scan_cleanup_candidates')).toHaveLength(2));
  });

  it('says how many items could not be moved', async () => {
    await mount({
      execute_cleanup: { success: false, freed_bytes: 1000, freed_readable: '1000 B', items_removed_count: 1, errors: ['a', 'b'] },
    });
    fireEvent.click(screen.getByRole('button', { name: v.cleanText }));
    fireEvent.click(screen.getByRole('button', { name: v.confirmText }));
    await waitFor(() => expect(toasts()).toHaveLength(2));
    expect(toasts()[1]).toEqual(['2 items could not be moved to Trash', 'warning']);
  });

  it('a failed cleanup keeps the dialog; a failed rescan keeps list and choice', async () => {
    await mount({ execute_cleanup: () => Promise.reject('worker died') });
    fireEvent.click(screen.getByRole('button', { name: v.cleanText }));
    fireEvent.click(screen.getByRole('button', { name: v.confirmText }));
    await waitFor(() => expect(toasts()).toEqual([[v.cleanupFailure, 'danger']]));
    expect(confirmation(screen.getByRole('dialog', { name: v.confirmTitle })).items).toHaveLength(SAFE_IDS.length);
    fireEvent.click(screen.getByRole('button', { name: 'Cancel' }));
    fireEvent.click(itemBox('tmp_tmp.abc'));
    fireEvent.click(itemBox('thumb_item'));
    const before = checkedIds();
    answer({ scan_cleanup_candidates: () => Promise.reject('disk on fire') });
    fireEvent.click(screen.getByRole('button', { name: v.rescan }));
    await waitFor(() => expect(toasts()).toContainEqual([v.loadFailure, 'danger']));
    expect(checkedIds()).toEqual(before);
  });

  it('shows the spinner while loading and the empty state for an answer of the wrong shape', async () => {
    let finish;
    answer({ scan_cleanup_candidates: () => new Promise((ok) => { finish = ok; }) });
    render(<v.View />);
    expect(screen.getByRole('status').textContent).toBe(v.loading);
    expect(screen.getByRole('button', { name: v.rescan }).disabled).toBe(true);
    await act(async () => finish([]));
    expect(screen.queryByRole('status')).toBeNull();
    expect(emptyStates()).toEqual([v.empty]);
    expect(screen.getByRole('button', { name: v.cleanText }).disabled).toBe(true);
    expect(screen.getByRole('button', { name: v.cleanText }).textContent).toContain('(0 B)');
  });
});

describe('hub only', () => {
  it('"Select Safe Items" keeps only the Safe categories', async () => {
    answer({ scan_cleanup_candidates: CATALOGUE });
    render(<CleanupView />);
    await screen.findByText('Thumbnail Caches');
    fireEvent.click(itemBox('old_dl_big.iso'));
    fireEvent.click(itemBox('thumb_item'));
    fireEvent.click(screen.getByRole('button', { name: 'Select Safe Items' }));
    expect(checkedIds()).toEqual(SAFE_IDS);
    const head = document.querySelector('.cv-head');
    expect(head.textContent).toContain('Central Cleanup Center');
    expect(head.textContent).toContain('30.3 KBpotentially reclaimable');
    expect(head.textContent).toContain('Safe without review: 5.9 KB • Selected: 5.9 KB');
  });

  it('the cache analyzer has no "Select Safe Items" and its own head', async () => {
    answer({ scan_cleanup_candidates: CATALOGUE });
    render(<CacheView />);
    await screen.findByText('Thumbnail Caches');
    expect(screen.queryByRole('button', { name: 'Select Safe Items' })).toBeNull();
    expect(document.querySelector('.cv-head').textContent).toContain(
      'System & Application Cache OverviewTotal reclaimable: 30.3 KB • Safe to remove without review: 5.9 KB',
    );
  });
});

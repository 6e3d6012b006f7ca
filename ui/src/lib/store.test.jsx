import { describe, it, expect, beforeEach, afterEach, vi } from 'vitest';
import { act, render, screen } from '@testing-library/react';
import {
  HISTORY_KEY, THEME_KEY, getAppState, parseStoredHistory, parseStoredTheme, recordHistory, resetAppState,
  setAppState, showToast, subscribe, useAppStore,
} from './store.js';
import { nextId } from './ids.js';

beforeEach(() => {
  localStorage.clear();
  resetAppState();
});

describe('stored theme and history are read defensively', () => {
  it.each([
    [null, 'dark'],
    ['dark', 'dark'],
    ['light', 'light'],
    ['"light"', 'dark'],
    ['blue', 'dark'],
  ])('theme %j reads as %s', (stored, theme) => {
    expect(parseStoredTheme(stored)).toBe(theme);
  });

  const good = { id: '1700000000000', timestamp: 1700000000000, type: 'cleanup', summary: 'Freed', bytesReclaimed: 10 };
  it.each([
    ['absent', null, []],
    ['not JSON', '{oops', []],
    ['an object', '{"a":1}', []],
    ['a number', '42', []],
    ['null', 'null', []],
    ['a valid list', JSON.stringify([good]), [good]],
    ['junk entries dropped', JSON.stringify([1, null, 'x', [], { summary: 'no time' }, good]), [good]],
    ['missing fields filled', JSON.stringify([{ timestamp: 5, summary: 7 }]),
      [{ id: '5', timestamp: 5, type: 'scan', summary: '', bytesReclaimed: 0 }]],
  ])('history %s', (_name, stored, records) => {
    expect(parseStoredHistory(stored)).toEqual(records);
  });

  it('keeps at most 100 stored records', () => {
    const many = Array.from({ length: 150 }, (_, i) => ({ ...good, id: String(i), timestamp: i + 1 }));
    expect(parseStoredHistory(JSON.stringify(many))).toHaveLength(100);
  });

  it('starts with defaults when local storage throws', () => {
    const spy = vi.spyOn(Storage.prototype, 'getItem').mockImplementation(() => {
      throw new Error('denied');
    });
    resetAppState();
    expect(getAppState().theme).toBe('dark');
    expect(getAppState().history).toEqual([]);
    spy.mockRestore();
  });

  it('reads the stored theme and history at start', () => {
    localStorage.setItem(THEME_KEY, 'light');
    localStorage.setItem(HISTORY_KEY, JSON.stringify([good]));
    resetAppState();
    expect(getAppState().theme).toBe('light');
    expect(document.documentElement.getAttribute('data-theme')).toBe('light');
    expect(getAppState().history).toEqual([good]);
  });
});

describe('setAppState', () => {
  it('merges a partial object shallowly and replaces nested records whole', () => {
    setAppState({ scanProgress: { phase: 'Walking' } });
    expect(getAppState().scanProgress).toEqual({ phase: 'Walking' });
    expect(getAppState().activeTab).toBe('overview');
  });

  it('takes a function that returns the whole new state', () => {
    setAppState((s) => ({ ...s, isSearchOpen: !s.isSearchOpen }));
    expect(getAppState().isSearchOpen).toBe(true);
  });

  it('applies and stores the theme after every update', () => {
    setAppState({ theme: 'light' });
    expect(document.documentElement.getAttribute('data-theme')).toBe('light');
    expect(localStorage.getItem(THEME_KEY)).toBe('light');
  });

  it('calls subscribers in the order they subscribed, with the new state', () => {
    const seen = [];
    const a = subscribe((s) => seen.push(['a', s.activeTab]));
    const b = subscribe((s) => seen.push(['b', s.activeTab]));
    setAppState({ activeTab: 'trash' });
    a();
    b();
    expect(seen).toEqual([['a', 'trash'], ['b', 'trash']]);
  });

  it('survives a storage that refuses writes', () => {
    vi.spyOn(Storage.prototype, 'setItem').mockImplementation(() => {
      throw new Error('quota');
    });
    expect(() => setAppState({ theme: 'light' })).not.toThrow();
    expect(() => recordHistory('scan', 'x')).not.toThrow();
  });

  it('re-renders components through useAppStore', () => {
    function Probe() {
      const { appState } = useAppStore();
      return <div>tab:{appState.activeTab}</div>;
    }
    const { container } = render(<Probe />);
    expect(container.textContent).toBe('tab:overview');
    act(() => setAppState({ activeTab: 'cache' }));
    expect(container.textContent).toBe('tab:cache');
  });
});

describe('recordHistory', () => {
  it('puts the newest first, stores it, and keeps 100', () => {
    for (let i = 0; i < 101; i += 1) recordHistory('scan', `scan ${i}`);
    const { history } = getAppState();
    expect(history).toHaveLength(100);
    expect(history[0].summary).toBe('scan 100');
    expect(history[99].summary).toBe('scan 1');
    expect(JSON.parse(localStorage.getItem(HISTORY_KEY))).toEqual(history);
    expect(new Set(history.map((h) => h.id)).size).toBe(100);
  });

  it('fills the record', () => {
    const r = recordHistory('cleanup', 'Freed space', 2048);
    expect(r).toMatchObject({ type: 'cleanup', summary: 'Freed space', bytesReclaimed: 2048 });
    expect(typeof r.id).toBe('string');
    expect(recordHistory('scan', 'x').bytesReclaimed).toBe(0);
  });
});

describe('ids', () => {
  it('never repeat within one millisecond', () => {
    const ids = [nextId(1000), nextId(1000), nextId(1000), nextId(999)];
    expect(new Set(ids).size).toBe(4);
    expect(ids.map(Number)).toEqual([...ids.map(Number)].sort((x, y) => x - y));
  });
});

describe('showToast', () => {
  afterEach(() => vi.useRealTimers());

  it('adds a toast and removes exactly that one after 4000 ms', () => {
    vi.useFakeTimers();
    vi.setSystemTime(5000);
    const first = showToast('one');
    const second = showToast('two', 'danger');
    expect(first).not.toBe(second);
    expect(getAppState().notifications).toEqual([
      { id: first, message: 'one', type: 'info' },
      { id: second, message: 'two', type: 'danger' },
    ]);
    vi.advanceTimersByTime(3999);
    expect(getAppState().notifications).toHaveLength(2);
    vi.advanceTimersByTime(1);
    expect(getAppState().notifications).toEqual([]);
  });
});

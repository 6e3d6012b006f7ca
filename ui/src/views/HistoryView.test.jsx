import { describe, it, expect, vi, beforeEach } from 'vitest';
import { act, fireEvent, render, screen, within } from '@testing-library/react';
import { emptyStates } from '../test/shown.js';

vi.mock('../lib/bridge.js', () => ({
  isInsideHost: true,
  invokeCommand: vi.fn(() => Promise.reject('no commands here')),
  listenToEvent: vi.fn(async () => () => {}),
}));

const { invokeCommand } = await import('../lib/bridge.js');
const { getAppState, resetAppState, setAppState, HISTORY_KEY } = await import('../lib/store.js');
const { formatDate } = await import('../lib/format.js');
const { default: HistoryView } = await import('./HistoryView.jsx');

const RECORDS = [
  { id: '1700000002000', timestamp: 1700000002000, type: 'cleanup', summary: 'Cleaned 3 cache items', bytesReclaimed: 1536 },
  { id: '1700000001000', timestamp: 1700000001000, type: 'scan', summary: 'Scanned 1,234 files in /home', bytesReclaimed: 0 },
];

beforeEach(() => {
  localStorage.clear();
  resetAppState();
  invokeCommand.mockClear();
});

describe('HistoryView', () => {
  it('an empty history shows the empty state and no Clear button', () => {
    render(<HistoryView />);
    expect(emptyStates()).toEqual([['No Activity Logged Yet', 'Your previous cleanup actions and storage scans will appear here.']]);
    expect(screen.queryByRole('button', { name: 'Clear History' })).toBeNull();
  });

  it('lists the records newest first', () => {
    act(() => setAppState({ history: RECORDS }));
    render(<HistoryView />);
    const rows = screen.getAllByRole('row').slice(1);
    expect(rows.map((r) => within(r).getAllByRole('cell').map((c) => c.textContent))).toEqual([
      ['Cleanup', 'Cleaned 3 cache items', '+1.5 KB', formatDate(1700000002000)],
      ['Scan', 'Scanned 1,234 files in /home', '—', formatDate(1700000001000)],
    ]);
  });

  it('Clear History forgets the stored list without asking', () => {
    localStorage.setItem(HISTORY_KEY, JSON.stringify(RECORDS));
    localStorage.setItem('velmora_confirm', 'false');
    resetAppState();
    render(<HistoryView />);
    fireEvent.click(screen.getByRole('button', { name: 'Clear History' }));
    expect(localStorage.getItem(HISTORY_KEY)).toBeNull();
    expect(localStorage.getItem('velmora_confirm')).toBe('false');
    expect(getAppState().history).toEqual([]);
    expect(emptyStates().map(([title]) => title)).toEqual(['No Activity Logged Yet']);
    expect(screen.queryAllByRole('row')).toHaveLength(0);
    expect(getAppState().notifications.map((n) => [n.message, n.type])).toEqual([['Activity history cleared', 'info']]);
    expect(invokeCommand).not.toHaveBeenCalled();
  });
});

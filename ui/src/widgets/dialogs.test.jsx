import { describe, it, expect, vi, beforeEach, afterEach } from 'vitest';
import { act, fireEvent, render, screen } from '@testing-library/react';
import QuickSearch from './QuickSearch.jsx';
import { QUICK_SEARCH_ENTRIES, filterEntries } from './quickSearchEntries.js';
import ExportReportDialog from './ExportReportDialog.jsx';
import { VIEW_TABLE } from '../shell/viewTable.js';
import { getAppState, resetAppState } from '../lib/store.js';

beforeEach(() => {
  localStorage.clear();
  resetAppState();
});

describe('quick search filter', () => {
  it.each([
    ['', 23],
    ['   ', 23],
    ['SMART', ['health']],
    ['smart', ['health']],
    [' cpu', ['processes', 'hardware']],
    ['cpu', ['cpu', 'processes', 'hardware']],
    ['system-info', []],
    ['performance', ['cpu', 'memory', 'network', 'processes']],
    ['zzz', []],
  ])('%j', (query, expected) => {
    const ids = filterEntries(query).map((e) => e.id);
    if (typeof expected === 'number') expect(ids).toHaveLength(expected);
    else expect(ids).toEqual(expected);
  });

  it('leads to every view of the sidebar once, and to nothing else', () => {
    const ids = QUICK_SEARCH_ENTRIES.map((e) => e.id);
    expect([...ids].sort()).toEqual(VIEW_TABLE.map((v) => v.id).sort());
  });
});

describe('QuickSearch', () => {
  const selectedTitle = () => screen.getByRole('option', { selected: true }).querySelector('.quick-search-title').textContent;

  it('wraps the selection with the arrows and opens with Enter', () => {
    const onClose = vi.fn();
    const onNavigate = vi.fn();
    render(<QuickSearch isOpen onClose={onClose} onNavigate={onNavigate} />);
    const input = screen.getByPlaceholderText('Search commands, tools, views, and settings...');
    expect(selectedTitle()).toBe('Dashboard & Overview');
    fireEvent.keyDown(input, { key: 'ArrowUp' });
    expect(selectedTitle()).toBe('Preferences & Settings');
    fireEvent.keyDown(input, { key: 'ArrowDown' });
    expect(selectedTitle()).toBe('Dashboard & Overview');
    fireEvent.change(input, { target: { value: 'SMART' } });
    expect(screen.getAllByRole('option')).toHaveLength(1);
    fireEvent.keyDown(input, { key: 'Enter' });
    expect(onNavigate).toHaveBeenCalledWith('health');
    expect(onClose).toHaveBeenCalledTimes(1);
  });

  it('sets the active view itself when no navigate handler is given', () => {
    render(<QuickSearch isOpen onClose={() => {}} />);
    fireEvent.click(screen.getByText('Trash Manager'));
    expect(getAppState().activeTab).toBe('trash');
  });

  it('shows the no-match text and closes on Escape and on the backdrop', () => {
    const onClose = vi.fn();
    const { container } = render(<QuickSearch isOpen onClose={onClose} />);
    const input = screen.getByRole('textbox');
    fireEvent.change(input, { target: { value: 'zzz' } });
    expect(container.querySelector('.quick-search-empty').textContent).toBe('No matches found for "zzz"');
    expect(screen.queryAllByRole('option')).toHaveLength(0);
    fireEvent.keyDown(input, { key: 'Enter' });
    fireEvent.keyDown(input, { key: 'Escape' });
    fireEvent.click(container.querySelector('.modal-backdrop'));
    expect(onClose).toHaveBeenCalledTimes(2);
  });

  it('clears the query on each opening and focuses the input', () => {
    vi.useFakeTimers();
    const { rerender } = render(<QuickSearch isOpen onClose={() => {}} />);
    fireEvent.change(screen.getByRole('textbox'), { target: { value: 'cpu' } });
    rerender(<QuickSearch isOpen={false} onClose={() => {}} />);
    rerender(<QuickSearch isOpen onClose={() => {}} />);
    expect(screen.getByRole('textbox').value).toBe('');
    act(() => vi.advanceTimersByTime(50));
    expect(document.activeElement).toBe(screen.getByRole('textbox'));
    vi.useRealTimers();
  });
});

describe('ExportReportDialog', () => {
  afterEach(() => {
    vi.useRealTimers();
    vi.unstubAllGlobals();
  });

  function open() {
    return render(<ExportReportDialog isOpen onClose={() => {}} storageOverview={null} systemInfo={null} hardwareInfo={null} lastScanResult={null} />);
  }

  it('switches between Markdown and JSON and keeps the choice between openings', () => {
    const { rerender } = open();
    const area = () => screen.getByLabelText('Report');
    expect(area().value.startsWith('# Velmora System & Storage Report\n')).toBe(true);
    fireEvent.click(screen.getByText('JSON (.json)'));
    expect(JSON.parse(area().value).appName).toBe('Velmora');
    expect(screen.getByText('JSON (.json)').className).toContain('btn-primary');
    rerender(<ExportReportDialog isOpen={false} onClose={() => {}} />);
    rerender(<ExportReportDialog isOpen onClose={() => {}} />);
    expect(JSON.parse(area().value).version).toBe('1.0.0');
  });

  it.each([
    ['the clipboard takes the text', () => Promise.resolve(), true],
    ['the clipboard refuses', () => Promise.reject(new Error('denied')), false],
  ])('shows "Copied" only when %s', async (_name, writeText, copied) => {
    const spy = vi.fn(writeText);
    vi.stubGlobal('navigator', { ...navigator, clipboard: { writeText: spy } });
    open();
    await act(async () => {
      fireEvent.click(screen.getByText('Copy'));
    });
    expect(spy.mock.calls[0][0]).toContain('# Velmora System & Storage Report');
    expect(screen.queryByText('Copied') !== null).toBe(copied);
  });

  it('goes back from "Copied" after 2000 ms', async () => {
    vi.stubGlobal('navigator', { ...navigator, clipboard: { writeText: () => Promise.resolve() } });
    vi.useFakeTimers();
    open();
    await act(async () => {
      fireEvent.click(screen.getByText('Copy'));
    });
    const copyButton = () => document.querySelector('.export-actions .btn-secondary');
    expect(copyButton().textContent).toBe('Copied');
    act(() => vi.advanceTimersByTime(1999));
    expect(copyButton().textContent).toBe('Copied');
    act(() => vi.advanceTimersByTime(1));
    expect(copyButton().textContent).toBe('Copy');
  });

  it('saves a dated download and releases its address at once', () => {
    vi.useFakeTimers();
    vi.setSystemTime(new Date(Date.UTC(2025, 5, 30, 23, 30)));
    const created = [];
    URL.createObjectURL = vi.fn((blob) => {
      created.push(blob);
      return 'blob:report';
    });
    URL.revokeObjectURL = vi.fn();
    const clicks = [];
    const click = vi.spyOn(HTMLAnchorElement.prototype, 'click').mockImplementation(function record() {
      clicks.push({ download: this.download, href: this.getAttribute('href') });
    });
    open();
    fireEvent.click(screen.getByText('Save File'));
    expect(clicks).toEqual([{ download: 'velmora-report-2025-06-30.md', href: 'blob:report' }]);
    expect(created[0].type).toBe('text/plain;charset=utf-8');
    expect(URL.revokeObjectURL).toHaveBeenCalledWith('blob:report');
    click.mockRestore();
  });
});

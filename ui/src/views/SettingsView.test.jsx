import { describe, it, expect, vi, beforeEach } from 'vitest';
import { act, fireEvent, render, screen } from '@testing-library/react';

vi.mock('../lib/bridge.js', () => ({
  isInsideHost: true,
  invokeCommand: vi.fn(() => Promise.reject('no commands here')),
  listenToEvent: vi.fn(async () => () => {}),
}));

const { invokeCommand } = await import('../lib/bridge.js');
const { getAppState, resetAppState, recordHistory, setAppState } = await import('../lib/store.js');
const { default: SettingsView } = await import('./SettingsView.jsx');
const { readForm } = await import('../lib/preferences.js');

const toasts = () => getAppState().notifications.map((n) => [n.message, n.type]);

beforeEach(() => {
  localStorage.clear();
  resetAppState();
  invokeCommand.mockClear();
});

function seed(entries) {
  for (const [k, v] of Object.entries(entries)) localStorage.setItem(k, v);
}

describe('reading the preferences', () => {
  it.each([
    ['nothing stored', {}, { confirm: true, useTrash: true, excluded: '/tmp, /proc, /sys, /dev, .git', maxDepth: '15' }],
    ['"false" only under the fallback key', { quorlin_use_trash: 'false' }, { useTrash: false }],
    ['own key wins over the fallback', { velmora_use_trash: 'true', quorlin_use_trash: 'false' }, { useTrash: true }],
    ['an empty own key counts as absent', { velmora_confirm: '', quorlin_confirm: 'false' }, { confirm: false }],
    ['anything but "false" is on', { velmora_confirm: 'no' }, { confirm: true }],
    ['fallback texts', { quorlin_excluded: '/srv', quorlin_max_depth: '25' }, { excluded: '/srv', maxDepth: '25' }],
    ['own texts', { velmora_excluded: '', quorlin_excluded: '/a', velmora_max_depth: '5' }, { excluded: '/a', maxDepth: '5' }],
    ['a depth the choice cannot show', { velmora_max_depth: '7' }, { maxDepth: '15' }],
  ])('%s', (_, stored, expected) => {
    seed(stored);
    expect(readForm()).toMatchObject(expected);
  });

  it('shows what it read', () => {
    seed({ quorlin_use_trash: 'false', velmora_max_depth: '10' });
    render(<SettingsView />);
    const [confirm, trash] = screen.getAllByRole('checkbox');
    expect(confirm.checked).toBe(true);
    expect(trash.checked).toBe(false);
    expect(screen.getByRole('combobox').value).toBe('10');
  });
});

describe('SettingsView', () => {
  it('saves the form under the velmora_ keys only', () => {
    seed({ quorlin_use_trash: 'false' });
    render(<SettingsView />);
    const [confirm] = screen.getAllByRole('checkbox');
    fireEvent.click(confirm);
    fireEvent.change(screen.getByRole('textbox'), { target: { value: '/tmp, /media' } });
    fireEvent.change(screen.getByRole('combobox'), { target: { value: '25' } });
    fireEvent.click(screen.getByRole('button', { name: 'Save Preferences' }));
    expect({ ...localStorage }).toEqual({
      quorlin_use_trash: 'false',
      quorlin_theme: 'dark',
      velmora_confirm: 'false',
      velmora_use_trash: 'false',
      velmora_excluded: '/tmp, /media',
      velmora_max_depth: '25',
    });
    expect(toasts()).toEqual([['Settings saved successfully', 'success']]);
    expect(invokeCommand).not.toHaveBeenCalled();
  });

  it('a refused write is not reported as saved', () => {
    const setItem = vi.spyOn(Storage.prototype, 'setItem').mockImplementation(() => {
      throw new Error('QuotaExceededError');
    });
    render(<SettingsView />);
    fireEvent.click(screen.getByRole('button', { name: 'Save Preferences' }));
    setItem.mockRestore();
    expect(toasts()).toEqual([['Settings could not be saved: local storage refused the write', 'danger']]);
  });

  it('theme buttons apply at once, without Save', () => {
    render(<SettingsView />);
    const light = screen.getByRole('button', { name: /Light Mode/ });
    expect(light.className).toContain('btn-secondary');
    expect(screen.getByRole('button', { name: /Dark Mode \(Default\)/ }).className).toContain('btn-primary');
    fireEvent.click(light);
    expect(getAppState().theme).toBe('light');
    expect(localStorage.getItem('quorlin_theme')).toBe('light');
    expect(light.className).toContain('btn-primary');
  });

  it('reset clears the page storage, goes dark and keeps the history on screen', () => {
    act(() => {
      setAppState({ theme: 'light' });
      recordHistory('scan', 'Scanned 3 files in /home', 0);
    });
    seed({ velmora_confirm: 'false', quorlin_confirm: 'false', velmora_max_depth: '5', other_key: 'x' });
    render(<SettingsView />);
    fireEvent.click(screen.getByRole('button', { name: 'Reset to Defaults' }));
    expect({ ...localStorage }).toEqual({ quorlin_theme: 'dark' });
    expect(getAppState().theme).toBe('dark');
    expect(getAppState().history).toHaveLength(1);
    expect(screen.getAllByRole('checkbox')[0].checked).toBe(true);
    expect(screen.getByRole('combobox').value).toBe('15');
    expect(toasts()).toEqual([['Settings reset to defaults', 'info']]);
    // After a reload the history is gone and the theme is dark.
    act(() => resetAppState());
    expect(getAppState()).toMatchObject({ history: [], theme: 'dark' });
  });

  it('shows the privacy promises', () => {
    render(<SettingsView />);
    expect(document.querySelector('.st-privacy-lead').textContent).toBe(
      'Velmora processes 100% of your data locally on your computer.',
    );
    expect([...document.querySelectorAll('.st-privacy-list li')].map((li) => li.textContent)).toContain(
      'No advertising or third-party SDKs.',
    );
    expect([...screen.getByRole('combobox').options].map((o) => [o.value, o.textContent])).toEqual([
      ['5', '5 Levels'], ['10', '10 Levels'], ['15', '15 Levels (Recommended)'], ['25', 'Unlimited (25+)'],
    ]);
  });
});

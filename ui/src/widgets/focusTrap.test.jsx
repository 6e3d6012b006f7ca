import { describe, it, expect, beforeEach } from 'vitest';
import { act, fireEvent, render, screen } from '@testing-library/react';
import { useState } from 'react';
import ConfirmDialog from './ConfirmDialog.jsx';
import ExportReportDialog from './ExportReportDialog.jsx';
import QuickSearch from './QuickSearch.jsx';
import { nextInCycle } from './useFocusTrap.js';
import { resetAppState } from '../lib/store.js';

beforeEach(() => {
  localStorage.clear();
  resetAppState();
});

// A page with a control behind the dialog and the button that opens it.
function Page({ Dialog }) {
  const [open, setOpen] = useState(false);
  return (
    <>
      <button type="button">Behind</button>
      <button type="button" onClick={() => setOpen(true)}>
        Open
      </button>
      <Dialog isOpen={open} close={() => setOpen(false)} />
    </>
  );
}

const DIALOGS = [
  [
    'confirmation',
    ({ isOpen, close }) => (
      <ConfirmDialog isOpen={isOpen} title="Move Item to Trash" message="Sure?" onConfirm={close} onCancel={close} />
    ),
    ['Close', 'Cancel', 'Confirm'],
    'Cancel',
  ],
  [
    'report export',
    ({ isOpen, close }) => <ExportReportDialog isOpen={isOpen} onClose={close} />,
    ['Close', 'Markdown (.md)', 'JSON (.json)', 'Report', 'Copy', 'Save File'],
    'Close',
  ],
  [
    'quick search',
    ({ isOpen, close }) => <QuickSearch isOpen={isOpen} onClose={close} onNavigate={() => {}} />,
    ['Search'],
    'Search',
  ],
];

// What a user would call the focused control.
function focusedName() {
  const el = document.activeElement;
  if (el === document.body) return 'body';
  if (el.placeholder) return 'Search';
  return el.getAttribute('aria-label') || el.textContent.trim();
}

const tab = (shiftKey = false) => fireEvent.keyDown(document.activeElement, { key: 'Tab', shiftKey });

describe('keyboard focus in modal dialogs', () => {
  it.each(DIALOGS)('the %s takes the focus, keeps Tab inside and gives it back to its opener', (_, Dialog, cycle, first) => {
    render(<Page Dialog={Dialog} />);
    const opener = screen.getByRole('button', { name: 'Open' });
    opener.focus();
    fireEvent.click(opener);
    const dialog = screen.getByRole('dialog');
    expect(dialog.getAttribute('aria-modal')).toBe('true');
    expect(focusedName()).toBe(first);

    // Twice round forwards, then twice round backwards: never out of the dialog.
    const start = cycle.indexOf(first);
    for (let i = 1; i <= cycle.length * 2; i += 1) {
      tab();
      expect(focusedName()).toBe(cycle[(start + i) % cycle.length]);
    }
    for (let i = 1; i <= cycle.length * 2; i += 1) {
      tab(true);
      expect(focusedName()).toBe(cycle[(((start - i) % cycle.length) + cycle.length) % cycle.length]);
    }

    // Focus sent behind the dialog comes back into it.
    act(() => screen.getByRole('button', { name: 'Behind' }).focus());
    expect(dialog.contains(document.activeElement)).toBe(true);

    if (cycle.includes('Close')) fireEvent.click(screen.getByRole('button', { name: 'Close' }));
    else fireEvent.keyDown(document.activeElement, { key: 'Escape' });
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(document.activeElement).toBe(opener);
  });

  it('a dialog opened over another holds the focus until it closes, then the lower one has it again', () => {
    function Stacked() {
      const [lower, setLower] = useState(true);
      const [upper, setUpper] = useState(false);
      return (
        <>
          <button type="button">Behind</button>
          <ConfirmDialog
            isOpen={lower}
            title="Lower"
            message={
              <button type="button" onClick={() => setUpper(true)}>
                More
              </button>
            }
            onCancel={() => setLower(false)}
          />
          <QuickSearch isOpen={upper} onClose={() => setUpper(false)} />
        </>
      );
    }
    render(<Stacked />);
    const more = screen.getByRole('button', { name: 'More' });
    act(() => more.focus());
    fireEvent.click(more);
    expect(focusedName()).toBe('Search');
    tab();
    expect(focusedName()).toBe('Search');
    fireEvent.keyDown(document.activeElement, { key: 'Escape' });
    expect(document.activeElement).toBe(more);
    tab();
    expect(focusedName()).toBe('Cancel');
  });

  it('a dialog whose opener went away with the action leaves the focus where it fell', () => {
    function Vanishing() {
      const [open, setOpen] = useState(false);
      const [done, setDone] = useState(false);
      const finish = () => {
        setOpen(false);
        setDone(true);
      };
      return (
        <>
          {!done && (
            <button type="button" onClick={() => setOpen(true)}>
              Open
            </button>
          )}
          <ConfirmDialog isOpen={open} message="Sure?" onConfirm={finish} onCancel={() => setOpen(false)} />
        </>
      );
    }
    render(<Vanishing />);
    const opener = screen.getByRole('button', { name: 'Open' });
    opener.focus();
    fireEvent.click(opener);
    fireEvent.click(screen.getByRole('button', { name: 'Confirm' }));
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(opener.isConnected).toBe(false);
    expect(document.activeElement).toBe(document.body);
  });

  it.each([
    [['a', 'b', 'c'], 'c', false, 'a'],
    [['a', 'b', 'c'], 'a', true, 'c'],
    [['a', 'b', 'c'], 'b', false, 'c'],
    [['a', 'b', 'c'], 'outside', false, 'a'],
    [['a', 'b', 'c'], 'outside', true, 'c'],
    [[], 'outside', false, null],
  ])('nextInCycle(%j, %s, backwards %s)', (list, current, backwards, expected) => {
    expect(nextInCycle(list, current, backwards)).toBe(expected);
  });
});

// Keyboard focus for modal dialogs. While a dialog is open the page behind it
// must not act on a key: Tab and Shift+Tab go round the dialog's own controls,
// focus that lands outside (a script, a click that slipped past the backdrop)
// is brought back, and on close the focus returns to the control that opened
// it, so a keyboard user carries on where they were.
import { useEffect } from 'react';

const TABBABLE = [
  'a[href]',
  'button',
  'input:not([type="hidden"])',
  'select',
  'textarea',
  '[tabindex]',
].join(',');

// Open dialogs, the newest last: only the newest one holds the focus.
const openDialogs = [];

function tabbables(container) {
  if (!container) return [];
  return [...container.querySelectorAll(TABBABLE)].filter(
    (el) => !el.disabled && el.tabIndex >= 0 && !el.closest('[hidden], [inert]'),
  );
}

// The control after (or before) the focused one, going round at the ends.
export function nextInCycle(list, current, backwards) {
  if (list.length === 0) return null;
  const at = list.indexOf(current);
  if (at < 0) return backwards ? list[list.length - 1] : list[0];
  const step = backwards ? -1 : 1;
  return list[(at + step + list.length) % list.length];
}

function focusInside(container, preferred) {
  const target = preferred && container.contains(preferred) ? preferred : tabbables(container)[0] ?? container;
  target.focus({ preventScroll: true });
}

// For a dialog that is mounted while it is open: `dialogRef` points at its
// card, `initialRef` at the control to focus first (the first control
// otherwise), read once, when the dialog opens.
export function useFocusTrap(dialogRef, initialRef) {
  useEffect(() => {
    const dialog = dialogRef.current;
    if (!dialog) return undefined;
    const opener = document.activeElement;
    const entry = { dialog };
    openDialogs.push(entry);
    const isTop = () => openDialogs[openDialogs.length - 1] === entry;
    if (!dialog.contains(document.activeElement)) focusInside(dialog, initialRef?.current);

    const onKeyDown = (event) => {
      if (event.key !== 'Tab' || !isTop()) return;
      event.preventDefault();
      const next = nextInCycle(tabbables(dialog), document.activeElement, event.shiftKey);
      (next ?? dialog).focus({ preventScroll: true });
    };
    const onFocusIn = (event) => {
      if (isTop() && !dialog.contains(event.target)) focusInside(dialog, initialRef?.current);
    };
    document.addEventListener('keydown', onKeyDown, true);
    document.addEventListener('focusin', onFocusIn);
    return () => {
      document.removeEventListener('keydown', onKeyDown, true);
      document.removeEventListener('focusin', onFocusIn);
      const at = openDialogs.indexOf(entry);
      if (at >= 0) openDialogs.splice(at, 1);
      // Back to the opener only when it is still on the page and nothing else
      // has taken the focus meanwhile (another dialog, a field the closing
      // action focused).
      const landed = document.activeElement;
      const free = !landed || landed === document.body || dialog.contains(landed);
      if (free && opener && opener !== document.body && opener.isConnected && typeof opener.focus === 'function') {
        opener.focus({ preventScroll: true });
      }
    };
  }, [dialogRef]);
}

import { useRef } from 'react';
import { useFocusTrap } from './useFocusTrap.js';

// The frame every modal dialog shares: a backdrop whose click dismisses, and a
// card that stops clicks from reaching it and holds the keyboard focus while
// it is on screen. Mounted only while the dialog is open.
export default function Modal({ label, className, backdropClassName = '', onDismiss, initialFocus, children }) {
  const card = useRef(null);
  useFocusTrap(card, initialFocus);
  return (
    <div className={`modal-backdrop${backdropClassName ? ` ${backdropClassName}` : ''}`} onClick={() => onDismiss?.()}>
      <div
        ref={card}
        className={className}
        tabIndex={-1}
        role="dialog"
        aria-modal="true"
        aria-label={label}
        onClick={(e) => e.stopPropagation()}
      >
        {children}
      </div>
    </div>
  );
}

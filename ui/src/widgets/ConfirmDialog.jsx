import { useRef } from 'react';
import Icon from './Icon.jsx';
import Modal from './Modal.jsx';
import { asList } from '../lib/shape.js';
import { shownName } from '../lib/shownName.js';

// One line of the item list: a text as is, a record as its name (or path) and
// its size text in parentheses; names as the page shows them.
export function confirmItemLine(item) {
  if (item !== null && typeof item === 'object') {
    const name = shownName(item.name) || shownName(item.path);
    const size = item.readable_size || item.size_readable || '';
    return { text: `${name} (${size})`, title: name };
  }
  const text = item === null || item === undefined ? '' : shownName(String(item));
  return { text, title: text };
}

export default function ConfirmDialog({
  isOpen,
  title,
  message,
  items = [],
  confirmText = 'Confirm',
  cancelText = 'Cancel',
  danger = false,
  isPermanent = false,
  onConfirm,
  onCancel,
}) {
  // Cancel takes the focus first: Enter right after opening keeps the files.
  const cancel = useRef(null);
  if (!isOpen) return null;
  const list = asList(items);
  return (
    <Modal
      className="modal-card confirm-dialog"
      label={title || 'Confirm Action'}
      onDismiss={onCancel}
      initialFocus={cancel}
    >
      <div className="modal-head">
        <div className={`modal-badge ${danger ? 'modal-badge-danger' : 'modal-badge-accent'}`}>
          <Icon name={danger ? 'alert' : 'info'} size={16} />
        </div>
        <div className="modal-title">{title || 'Confirm Action'}</div>
        <button type="button" className="btn-icon" aria-label="Close" onClick={() => onCancel?.()}>
          <Icon name="close" size={16} />
        </button>
      </div>
      <div className="modal-body confirm-body">
        <div className="confirm-message">{message}</div>
        {isPermanent && (
          <div className="danger-banner">
            <Icon name="alert" size={14} />
            <span>
              <strong>Warning:</strong> This operation will permanently delete items without using Trash.
            </span>
          </div>
        )}
        {list.length > 0 && (
          <div className="confirm-items font-mono">
            {list.map((item, i) => {
              const line = confirmItemLine(item);
              return (
                <div key={i} className="confirm-item" title={line.title}>
                  {line.text}
                </div>
              );
            })}
          </div>
        )}
      </div>
      <div className="modal-foot">
        <button ref={cancel} type="button" className="btn btn-secondary" onClick={() => onCancel?.()}>
          {cancelText}
        </button>
        <button type="button" className={`btn ${danger ? 'btn-danger' : 'btn-primary'}`} onClick={() => onConfirm?.()}>
          {confirmText}
        </button>
      </div>
    </Modal>
  );
}

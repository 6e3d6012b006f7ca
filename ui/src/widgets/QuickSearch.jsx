import { useEffect, useRef, useState } from 'react';
import Icon from './Icon.jsx';
import Modal from './Modal.jsx';
import { filterEntries } from './quickSearchEntries.js';
import { setAppState } from '../lib/store.js';

export default function QuickSearch({ isOpen, onClose, onNavigate }) {
  const [query, setQuery] = useState('');
  const [selected, setSelected] = useState(0);
  const inputRef = useRef(null);

  useEffect(() => {
    if (!isOpen) return undefined;
    setQuery('');
    setSelected(0);
    const timer = setTimeout(() => inputRef.current?.focus(), 50);
    return () => clearTimeout(timer);
  }, [isOpen]);

  if (!isOpen) return null;

  const results = filterEntries(query);

  const open = (entry) => {
    if (onNavigate) onNavigate(entry.id);
    else setAppState({ activeTab: entry.id });
    onClose?.();
  };

  const onKeyDown = (e) => {
    if (e.key === 'ArrowDown') {
      e.preventDefault();
      if (results.length) setSelected((s) => (s + 1) % results.length);
    } else if (e.key === 'ArrowUp') {
      e.preventDefault();
      if (results.length) setSelected((s) => (s - 1 + results.length) % results.length);
    } else if (e.key === 'Enter') {
      e.preventDefault();
      if (results[selected]) open(results[selected]);
    } else if (e.key === 'Escape') {
      onClose?.();
    }
  };

  return (
    <Modal
      className="quick-search"
      backdropClassName="quick-search-backdrop"
      label="Quick Search"
      onDismiss={onClose}
      initialFocus={inputRef}
    >
      <div className="quick-search-head">
        <Icon name="search" size={18} color="var(--text-muted)" />
        <input
          ref={inputRef}
          className="quick-search-input"
          placeholder="Search commands, tools, views, and settings..."
          value={query}
          onChange={(e) => {
            setQuery(e.target.value);
            setSelected(0);
          }}
          onKeyDown={onKeyDown}
        />
        <span className="keycap">ESC</span>
      </div>
      {results.length === 0 ? (
        <div className="quick-search-empty">No matches found for {`"${query}"`}</div>
      ) : (
        <div className="quick-search-list" role="listbox">
          {results.map((entry, i) => {
            const active = i === selected;
            return (
              <div
                key={entry.id}
                role="option"
                aria-selected={active}
                className={`quick-search-row${active ? ' selected' : ''}`}
                onMouseEnter={() => setSelected(i)}
                onClick={() => open(entry)}
              >
                <Icon name={entry.icon} size={16} color={active ? 'var(--accent)' : 'var(--text-muted)'} />
                <span className="quick-search-title">{entry.title}</span>
                <span className="quick-search-category">{entry.category}</span>
                {active && <span className="quick-search-hint">↵ Enter</span>}
              </div>
            );
          })}
        </div>
      )}
      <div className="quick-search-foot">
        <span>Navigate with ↑ ↓ • Select with ↵</span>
        <span>Velmora Quick Search</span>
      </div>
    </Modal>
  );
}

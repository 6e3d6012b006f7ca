import { useEffect, useRef, useState } from 'react';
import Icon from '../widgets/Icon.jsx';
import { formatBytes } from '../lib/format.js';
import { asNumber, asRecord } from '../lib/shape.js';
import { setAppState, useAppStore } from '../lib/store.js';
import { sidebarGroups } from './viewTable.js';

const GROUPS = sidebarGroups();
// Room kept between the chosen item and the edge of the list, so its neighbours show.
const VIEW_MARGIN = 8;

// Scrolls `list` as little as needed for `item` to show whole. The window is shorter than the
// list at its default size, so an item chosen from the quick search or a shortcut may be out of
// sight.
function keepInView(list, item) {
  if (!list || !item) return;
  const area = list.getBoundingClientRect();
  const box = item.getBoundingClientRect();
  if (box.top - VIEW_MARGIN < area.top) list.scrollTop -= area.top - box.top + VIEW_MARGIN;
  else if (box.bottom + VIEW_MARGIN > area.bottom) list.scrollTop += box.bottom - area.bottom + VIEW_MARGIN;
}

function StorageFooter({ overview }) {
  const pct = Math.round(asNumber(overview.usage_percentage));
  return (
    <div className="sidebar-footer">
      <div className="sidebar-footer-line">
        <span>Root Storage</span>
        <span className="font-mono">{pct}%</span>
      </div>
      <div className="sidebar-footer-bar">
        <div style={{ width: `${Math.min(100, Math.max(0, pct))}%` }} />
      </div>
      <div className="sidebar-footer-size">
        {formatBytes(overview.used_space)} / {formatBytes(overview.total_space)}
      </div>
    </div>
  );
}

export default function Sidebar({ storageOverview }) {
  const { appState } = useAppStore();
  const [logoFailed, setLogoFailed] = useState(false);
  const overview = asRecord(storageOverview);
  const nav = useRef(null);
  useEffect(() => {
    keepInView(nav.current, nav.current?.querySelector('.sidebar-item.active'));
  }, [appState.activeTab]);
  return (
    <aside className="sidebar">
      <div className="sidebar-brand">
        {!logoFailed && (
          <img src="/velmora.png" alt="" width="28" height="28" onError={() => setLogoFailed(true)} />
        )}
        <div>
          <div className="sidebar-brand-name">Velmora</div>
          <div className="sidebar-brand-tag">System Utility</div>
        </div>
      </div>
      <nav className="sidebar-nav" ref={nav}>
        {GROUPS.map((group) => (
          <div key={group.name} className="sidebar-group">
            <div className="sidebar-group-title">{group.name}</div>
            {group.items.map((item) => {
              const active = appState.activeTab === item.id;
              return (
                <button
                  key={item.id}
                  type="button"
                  className={`sidebar-item${active ? ' active' : ''}`}
                  aria-current={active ? 'page' : undefined}
                  data-view={item.id}
                  onClick={() => setAppState({ activeTab: item.id })}
                >
                  <Icon name={item.icon} size={15} color={active ? 'var(--accent)' : 'var(--text-muted)'} />
                  <span className="sidebar-item-label">{item.label}</span>
                  {item.badge && <span className="sidebar-badge">{item.badge}</span>}
                </button>
              );
            })}
          </div>
        ))}
      </nav>
      {overview && <StorageFooter overview={overview} />}
    </aside>
  );
}

import Icon from '../widgets/Icon.jsx';
import { setAppState, useAppStore } from '../lib/store.js';

export default function Header({ title, subtitle, onRescan, isScanning, onOpenExport }) {
  const { appState } = useAppStore();
  const dark = appState.theme === 'dark';
  return (
    <header className="header">
      <div className="header-left">
        <div className="header-titles">
          <div className="header-title">{title}</div>
          {subtitle ? <div className="header-subtitle">{subtitle}</div> : null}
        </div>
        {isScanning && (
          <div className="analyzing-pill">
            <span className="analyzing-dot" />
            Analyzing
          </div>
        )}
      </div>
      <div className="header-right">
        <button
          type="button"
          className="quick-search-button"
          onClick={() => setAppState({ isSearchOpen: true })}
        >
          <Icon name="search" size={13} />
          <span>Quick Search...</span>
          <span className="keycap">Ctrl K</span>
        </button>
        {onRescan && (
          <button type="button" className="btn btn-secondary btn-sm" title="Rescan" disabled={isScanning} onClick={onRescan}>
            <Icon name="refresh" size={13} />
            Rescan
          </button>
        )}
        {onOpenExport && (
          <button type="button" className="btn btn-secondary btn-sm" title="Export Report" onClick={onOpenExport}>
            <Icon name="export" size={13} />
            Export
          </button>
        )}
        <button
          type="button"
          className="btn-icon theme-toggle"
          title={dark ? 'Switch to Light Mode' : 'Switch to Dark Mode'}
          aria-label={dark ? 'Switch to Light Mode' : 'Switch to Dark Mode'}
          onClick={() => setAppState((s) => ({ ...s, theme: s.theme === 'dark' ? 'light' : 'dark' }))}
        >
          {/* Both, the theme on the root picking one: the page's opening frame is drawn at build
              time, before the stored theme is known, and shows the right one all the same. */}
          <span className="theme-icon-when-dark"><Icon name="sun" size={16} /></span>
          <span className="theme-icon-when-light"><Icon name="moon" size={16} /></span>
        </button>
      </div>
    </header>
  );
}

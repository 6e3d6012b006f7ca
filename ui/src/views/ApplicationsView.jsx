// The installed applications: desktop entries, Flatpaks and Snaps.
import { useCallback, useEffect, useState } from 'react';
import { getInstalledApplications } from '../lib/commands.js';
import { setAppState } from '../lib/store.js';
import { asList, asRecord, asText } from '../lib/shape.js';
import Icon from '../widgets/Icon.jsx';
import EmptyState from '../widgets/EmptyState.jsx';
import RevealButton from '../widgets/RevealButton.jsx';
import { useLatestLoad } from '../lib/useLatestRequest.js';
// The table and head styles shared with the cleanup views come first.
import './cleanupShared.css';
import './ApplicationsView.css';
import { shownName } from '../lib/shownName.js';

const TYPE_FILTERS = [
  { value: 'all', label: 'All Packages' },
  { value: 'Flatpak', label: 'Flatpak' },
  { value: 'Snap', label: 'Snap' },
  { value: 'System Package', label: 'System Package' },
  { value: 'User Desktop', label: 'User Desktop' },
];

function contains(text, needle) {
  return typeof text === 'string' && text.toLowerCase().includes(needle);
}

// The search looks at the name, the description, the command line and the
// menu categories, ignoring case.
export function filterApplications(apps, typeFilter, search) {
  const needle = search.toLowerCase();
  return apps.filter(
    (app) =>
      (typeFilter === 'all' || app.package_type === typeFilter) &&
      (contains(app.name, needle) ||
        contains(app.comment, needle) ||
        contains(app.exec, needle) ||
        asList(app.categories).some((c) => contains(c, needle))),
  );
}

function versionOrSize(app) {
  return asText(app.estimated_size_readable) || asText(app.version) || '—';
}

function locationOf(app) {
  return asText(app.install_location) || asText(app.desktop_file_path) || '—';
}

function AppRow({ app }) {
  const location = locationOf(app);
  const desktopFile = asText(app.desktop_file_path);
  return (
    <tr>
      <td>
        <div className="apps-name-cell">
          <div className="apps-icon">
            <Icon name="apps" size={15} color="var(--accent)" />
          </div>
          <div className="apps-name-text">
            <div className="apps-name cv-cut" title={shownName(app.name)}>
              {shownName(app.name)}
            </div>
            {asText(app.comment) && (
              <div className="apps-comment cv-cut" title={asText(app.comment)}>
                {asText(app.comment)}
              </div>
            )}
          </div>
        </div>
      </td>
      <td>
        <span className="apps-tag">{asText(app.package_type)}</span>
      </td>
      <td className="cv-cut">{versionOrSize(app)}</td>
      <td className="cv-cut font-mono apps-location" title={shownName(location)}>
        {shownName(location)}
      </td>
      <td>
        <div className="apps-actions">
          <button
            type="button"
            className="btn btn-secondary btn-sm"
            title="Search leftover data & cache"
            onClick={() => setAppState({ activeTab: 'leftovers' })}
          >
            Leftovers
          </button>
          {desktopFile && (
            <RevealButton path={desktopFile} title="Reveal .desktop Entry" size={14} />
          )}
        </div>
      </td>
    </tr>
  );
}

export default function ApplicationsView() {
  const [apps, setApps] = useState([]);
  const [loading, setLoading] = useState(false);
  const [typeFilter, setTypeFilter] = useState('all');
  const [search, setSearch] = useState('');
  const run = useLatestLoad(setLoading);

  const load = useCallback(() => {
    run(
      () => getInstalledApplications(),
      (answer) => setApps(asList(answer).map(asRecord).filter(Boolean)),
      'Failed to scan applications: ',
    );
  }, [run]);

  useEffect(() => {
    load();
  }, [load]);

  const shown = filterApplications(apps, typeFilter, search);

  return (
    <div className="cv-view">
      <div className="cv-toolbar">
        <span className="cv-toolbar-label">Filter Type:</span>
        {TYPE_FILTERS.map((f) => (
          <button
            key={f.value}
            type="button"
            className={`btn btn-sm ${typeFilter === f.value ? 'btn-primary' : 'btn-secondary'}`}
            onClick={() => setTypeFilter(f.value)}
          >
            {f.label}
          </button>
        ))}
        <div className="cv-search">
          <Icon name="search" size={14} />
          <input
            type="text"
            placeholder="Search applications..."
            value={search}
            onChange={(e) => setSearch(e.target.value)}
          />
        </div>
        <button type="button" className="btn btn-secondary" disabled={loading} onClick={load}>
          <Icon name="refresh" size={14} />
          Refresh
        </button>
      </div>
      <div className="apps-count">
        {'Showing '}
        <strong>{shown.length}</strong>
        {` of ${apps.length} installed applications`}
      </div>
      {!loading && shown.length === 0 ? (
        <EmptyState
          icon="apps"
          title="No Applications Match"
          description="Try changing your search query or filter selection."
        />
      ) : (
        <div className="card cv-table-card">
          <table className="data-table cv-table">
            <colgroup>
              <col className="apps-col-app" />
              <col className="apps-col-type" />
              <col className="apps-col-version" />
              <col />
              <col className="apps-col-actions" />
            </colgroup>
            <thead>
              <tr>
                <th>Application</th>
                <th>Package Type</th>
                <th>Version / Size</th>
                <th>Install Location</th>
                <th>Actions</th>
              </tr>
            </thead>
            <tbody>
              {loading ? (
                <tr>
                  <td colSpan={5} className="cv-loading-row">
                    Scanning installed desktop packages, Flatpaks, and Snaps...
                  </td>
                </tr>
              ) : (
                shown.map((app, index) => (
                  <AppRow key={`${asText(app.id)}\u0000${index}`} app={app} />
                ))
              )}
            </tbody>
          </table>
        </div>
      )}
    </div>
  );
}

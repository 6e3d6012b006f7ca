import { useCallback, useEffect, useState } from 'react';
import Icon, { RowIcon } from '../widgets/Icon.jsx';
import EmptyState from '../widgets/EmptyState.jsx';
import RevealButton from '../widgets/RevealButton.jsx';
import { getLargeFolders } from '../lib/commands.js';
import { formatBytes } from '../lib/format.js';
import { asList, asNumber, asRecord, asText } from '../lib/shape.js';
import { useLatestLoad } from '../lib/useLatestRequest.js';
import './LargeFilesView.css';
import { shownName } from '../lib/shownName.js';

const START_PATH = '/home';
const LIMIT = 50;

export default function LargeFoldersView() {
  const [location, setLocation] = useState(START_PATH);
  const [results, setResults] = useState([]);
  const [loading, setLoading] = useState(false);
  const run = useLatestLoad(setLoading);

  // The location moves only when the folder's answer arrives: a failed
  // listing leaves the user where they were.
  const load = useCallback(
    (folder) => {
      run(
        () => getLargeFolders({ targetPath: folder, limit: LIMIT }),
        (answer) => {
          setResults(asList(answer).filter((item) => asRecord(item) !== null));
          setLocation(folder);
        },
        'Scan failed: ',
      );
    },
    [run],
  );

  useEffect(() => {
    load(START_PATH);
  }, [load]);

  const rows = loading ? (
    <tr>
      <td colSpan={5} className="ff-note">
        Calculating folder sizes...
      </td>
    </tr>
  ) : (
    results.map((item, index) => {
      const path = asText(item.path);
      return (
        <tr key={`${path}\u0000${index}`}>
          <td>
            <button type="button" className="ff-folder" onClick={() => load(path)}>
              <RowIcon name="folder" size={18} color="var(--accent)" />
              <span className="ff-folder-text">
                <span className="ff-file-name" title={shownName(item.name)}>
                  {shownName(item.name)}
                </span>
                <span className="ff-file-path font-mono" title={shownName(path)}>
                  {shownName(path)}
                </span>
              </span>
            </button>
          </td>
          <td className="font-mono">{asNumber(item.file_count).toLocaleString()}</td>
          <td className="font-mono">{asNumber(item.folder_count).toLocaleString()}</td>
          <td className="font-mono">{asText(item.readable_size, formatBytes(item.size))}</td>
          <td className="ff-col-actions">
            <button type="button" className="btn btn-secondary btn-sm" onClick={() => load(path)}>
              Explore
            </button>
            <RevealButton path={item.path} />
          </td>
        </tr>
      );
    })
  );

  return (
    <div className="ff-view">
      <div className="card ff-toolbar">
        <span className="ff-label">Location:</span>
        <span className="ff-location">{shownName(location)}</span>
        <button
          type="button"
          className="btn btn-secondary btn-sm ff-push"
          disabled={loading}
          onClick={() => load(location)}
        >
          <Icon name="refresh" size={14} />
          Refresh
        </button>
      </div>

      <div className="card ff-table-card">
        {!loading && results.length === 0 ? (
          <EmptyState
            icon="folder"
            title="No Folders Found"
            description={`No subdirectories found in ${shownName(location)}.`}
          />
        ) : (
          <table className="data-table ff-table">
            <thead>
              <tr>
                <th>Folder Name</th>
                <th className="ff-col-count">Files</th>
                <th className="ff-col-count">Subfolders</th>
                <th className="ff-col-size">Total Size</th>
                <th className="ff-col-actions">Actions</th>
              </tr>
            </thead>
            <tbody>{rows}</tbody>
          </table>
        )}
      </div>
    </div>
  );
}

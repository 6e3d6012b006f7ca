import RevealButton from '../widgets/RevealButton.jsx';
import ProgressBar from '../widgets/ProgressBar.jsx';
import { formatBytes } from '../lib/format.js';
import { asList, asNumber, asRecord, asText } from '../lib/shape.js';
import { shownName } from '../lib/shownName.js';

const TOP_ROWS = 10;

function Stat({ label, value }) {
  return (
    <div className="card sv-stat">
      <div className="sv-stat-label">{label}</div>
      <div className="sv-stat-value">{value}</div>
    </div>
  );
}

function TopFiles({ files }) {
  return (
    <div className="card sv-top">
      <div className="sv-top-head">
        <span className="sv-section-title">Top Largest Files</span>
        <span className="sv-top-count">{files.length} items</span>
      </div>
      <table className="data-table">
        <thead>
          <tr>
            <th>Name</th>
            <th>Size</th>
            <th>Action</th>
          </tr>
        </thead>
        <tbody>
          {files.slice(0, TOP_ROWS).map((file, i) => (
            <tr key={`${asText(file.path)}-${i}`} title={shownName(file.path)}>
              <td className="sv-name-cell">
                <div className="sv-name">{shownName(file.name)}</div>
                <div className="sv-sub font-mono">{asText(file.category)}</div>
              </td>
              <td className="font-mono sv-size">{asText(file.readable_size)}</td>
              <td>
                <RevealButton path={asText(file.path)} size={14} />
              </td>
            </tr>
          ))}
        </tbody>
      </table>
    </div>
  );
}

function TopFolders({ folders }) {
  return (
    <div className="card sv-top">
      <div className="sv-top-head">
        <span className="sv-section-title">Top Largest Folders</span>
        <span className="sv-top-count">{folders.length} items</span>
      </div>
      <table className="data-table">
        <thead>
          <tr>
            <th>Folder</th>
            <th>Files</th>
            <th>Size</th>
            <th>Action</th>
          </tr>
        </thead>
        <tbody>
          {folders.slice(0, TOP_ROWS).map((folder, i) => (
            <tr key={`${asText(folder.path)}-${i}`}>
              <td className="sv-name-cell" title={shownName(folder.path)}>
                <div className="sv-name">{shownName(folder.name)}</div>
              </td>
              <td className="font-mono">{asNumber(folder.file_count).toLocaleString()}</td>
              <td className="font-mono sv-size">{asText(folder.readable_size)}</td>
              <td>
                <RevealButton path={asText(folder.path)} size={14} />
              </td>
            </tr>
          ))}
        </tbody>
      </table>
    </div>
  );
}

export default function ScanResults({ result }) {
  const scan = asRecord(result);
  if (!scan) return null;
  const categories = asList(scan.categories).map(asRecord).filter(Boolean);
  const files = asList(scan.largest_files).map(asRecord).filter(Boolean);
  const folders = asList(scan.largest_folders).map(asRecord).filter(Boolean);
  const seconds = (asNumber(scan.duration_ms) / 1000).toFixed(1);
  return (
    <div className="sv-results">
      <div className="sv-stats">
        <Stat label="Total Analyzed" value={formatBytes(asNumber(scan.total_bytes))} />
        <Stat label="Files Count" value={asNumber(scan.file_count).toLocaleString()} />
        <Stat label="Folders Count" value={asNumber(scan.folder_count).toLocaleString()} />
        <Stat label="Scan Duration" value={`${seconds}s`} />
      </div>

      <div className="card sv-categories">
        <div className="sv-section-title">Category Distribution</div>
        <ProgressBar segments={categories} height={12} />
        <div className="sv-category-grid">
          {categories.map((row, i) => (
            <div key={`${asText(row.name)}-${i}`} className="sv-category">
              <span className="sv-dot" style={{ background: asText(row.color) || 'var(--accent)' }} />
              <span className="sv-category-name">{asText(row.name)}:</span>
              <span className="sv-category-size font-mono">{asText(row.formatted)}</span>
            </div>
          ))}
        </div>
      </div>

      <div className="sv-tops">
        <TopFiles files={files} />
        <TopFolders folders={folders} />
      </div>
    </div>
  );
}

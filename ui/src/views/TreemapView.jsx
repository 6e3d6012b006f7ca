import { useCallback, useEffect, useState } from 'react';
import Icon from '../widgets/Icon.jsx';
import TreemapChart from './TreemapView.chart.jsx';
import { TREEMAP_LEGEND, breadcrumbs, parentPath } from './TreemapView.layout.js';
import { getTreemapData } from '../lib/commands.js';
import { errorText } from '../lib/errorText.js';
import { useLatestRequest } from '../lib/useLatestRequest.js';
import { showToast } from '../lib/store.js';
import { asRecord } from '../lib/shape.js';
import './TreemapView.css';
import { shownName } from '../lib/shownName.js';

const START_PATH = '/home';
const DEPTHS = [2, 3, 4, 5];

export default function TreemapView() {
  const [nav, setNav] = useState({ history: [START_PATH], index: 0 });
  const [depth, setDepth] = useState(3);
  const [data, setData] = useState(null);
  const [loading, setLoading] = useState(false);
  const [drawn, setDrawn] = useState(0);
  const begin = useLatestRequest();

  const currentPath = nav.history[nav.index];

  // Every navigation sends a request and nothing cancels the earlier ones, so
  // only the answer to the newest request may touch the view: an older one
  // arriving late would otherwise draw a folder the user has already left.
  const request = useCallback(
    (path, maxDepth) => {
      const { isCurrent } = begin();
      setLoading(true);
      getTreemapData({ targetPath: path, maxDepth })
        .then((answer) => {
          if (isCurrent()) setData(asRecord(answer));
        })
        .catch((error) => {
          if (isCurrent()) showToast(`Treemap error: ${errorText(error)}`, 'danger');
        })
        .finally(() => {
          if (!isCurrent()) return;
          setLoading(false);
          setDrawn((n) => n + 1);
        });
    },
    [begin],
  );

  useEffect(() => {
    request(START_PATH, 3);
  }, [request]);

  const navigateTo = (path) => {
    if (typeof path !== 'string' || path === '' || path === currentPath) return;
    const history = [...nav.history.slice(0, nav.index + 1), path];
    setNav({ history, index: history.length - 1 });
    request(path, depth);
  };

  const step = (delta) => {
    const index = nav.index + delta;
    if (index < 0 || index >= nav.history.length) return;
    setNav({ history: nav.history, index });
    request(nav.history[index], depth);
  };

  const goUp = () => {
    const parent = parentPath(currentPath);
    if (parent !== null) navigateTo(parent);
  };

  const changeDepth = (value) => {
    const next = Number(value);
    setDepth(next);
    request(currentPath, next);
  };

  const crumbs = breadcrumbs(currentPath);

  return (
    <div className="tm-view">
      <div className="card tm-toolbar">
        <div className="tm-nav">
          <button
            type="button"
            className="btn btn-secondary btn-sm"
            title="Back"
            disabled={loading || nav.index === 0}
            onClick={() => step(-1)}
          >
            ←
          </button>
          <button
            type="button"
            className="btn btn-secondary btn-sm"
            title="Forward"
            disabled={loading || nav.index >= nav.history.length - 1}
            onClick={() => step(1)}
          >
            →
          </button>
          <button
            type="button"
            className="btn btn-secondary btn-sm"
            title="Parent Directory"
            disabled={loading || currentPath === '/'}
            onClick={goUp}
          >
            ↑ Up
          </button>
        </div>
        <nav className="tm-crumbs" aria-label="Breadcrumbs">
          {crumbs.map((crumb, i) => (
            <span key={crumb.path} className="tm-crumb-wrap">
              {i > 1 && <span className="tm-crumb-sep">/</span>}
              <button
                type="button"
                className={`tm-crumb${i === crumbs.length - 1 ? ' tm-crumb-last' : ''}`}
                onClick={() => navigateTo(crumb.path)}
              >
                {shownName(crumb.label)}
              </button>
            </span>
          ))}
        </nav>
        <label className="tm-depth">
          Depth:
          <select value={depth} onChange={(e) => changeDepth(e.target.value)}>
            {DEPTHS.map((d) => (
              <option key={d} value={d}>
                {d} Levels
              </option>
            ))}
          </select>
        </label>
        <button
          type="button"
          className="btn btn-secondary btn-sm"
          disabled={loading}
          onClick={() => request(currentPath, depth)}
        >
          <Icon name="refresh" size={13} />
          Reload
        </button>
      </div>

      <div className="card tm-body">
        {loading ? (
          <div className="tm-loading">
            <div className="tm-spinner" />
            <div>Generating Interactive Treemap...</div>
          </div>
        ) : (
          <TreemapChart key={drawn} rootNode={data} onDrillDown={(cell) => navigateTo(cell.path)} height={520} />
        )}
      </div>

      <div className="card tm-legend">
        {TREEMAP_LEGEND.map(([name, color]) => (
          <span key={name} className="tm-legend-item">
            <span className="tm-legend-swatch" style={{ background: color }} />
            {name}
          </span>
        ))}
      </div>
    </div>
  );
}

import { useMemo, useState } from 'react';
import Icon from '../widgets/Icon.jsx';
import { formatBytes } from '../lib/format.js';
import { asText } from '../lib/shape.js';
import {
  CANVAS_HEIGHT,
  CANVAS_WIDTH,
  cellLabel,
  layoutTreemap,
  paletteColor,
  showsName,
  showsValue,
} from './TreemapView.layout.js';
import { shownName } from '../lib/shownName.js';

function fillOpacity(hovered, selected) {
  if (hovered) return 0.95;
  if (selected) return 0.85;
  return 0.65;
}

function outline(hovered, selected) {
  if (selected) return { stroke: '#ffffff', strokeWidth: 2 };
  if (hovered) return { stroke: 'var(--accent)', strokeWidth: 1 };
  return { stroke: 'var(--bg-app)', strokeWidth: 1 };
}

function Cell({ cell, index, hovered, selected, onHover, onLeave, onSelect, onOpen }) {
  const dir = cell.is_dir === true;
  return (
    <g
      data-testid="treemap-cell"
      data-name={asText(cell.name)}
      style={{ cursor: dir ? 'pointer' : 'default' }}
      onMouseEnter={() => onHover(index)}
      onMouseLeave={onLeave}
      onClick={() => onSelect(index)}
      onDoubleClick={() => {
        if (dir) onOpen(cell);
      }}
    >
      <rect
        x={cell.x + 1}
        y={cell.y + 1}
        width={Math.max(1, cell.width - 2)}
        height={Math.max(1, cell.height - 2)}
        rx={3}
        fill={paletteColor(cell.category)}
        fillOpacity={fillOpacity(hovered, selected)}
        {...outline(hovered, selected)}
      />
      {showsName(cell) && (
        <text x={cell.x + 8} y={cell.y + 18} fill="#ffffff" fontSize={12} fontWeight={600} pointerEvents="none">
          {cellLabel(shownName(cell.name), cell.width)}
        </text>
      )}
      {showsValue(cell) && (
        <text
          x={cell.x + 8}
          y={cell.y + 34}
          fill="rgba(255, 255, 255, 0.75)"
          fontSize={11}
          fontFamily="var(--font-mono)"
          pointerEvents="none"
        >
          {formatBytes(cell.value)}
        </text>
      )}
    </g>
  );
}

export default function TreemapChart({ rootNode, onDrillDown, height = 480 }) {
  // Laid out again only when a new root arrives.
  const cells = useMemo(() => layoutTreemap(rootNode, 0, 0, CANVAS_WIDTH, CANVAS_HEIGHT), [rootNode]);
  const [hovered, setHovered] = useState(null);
  const [selected, setSelected] = useState(null);

  if (cells.length === 0) {
    return (
      <div className="tm-chart-empty" style={{ height }}>
        No treemap data available. Select a folder to scan.
      </div>
    );
  }

  const hoveredCell = hovered !== null ? cells[hovered] : null;
  const selectedCell = selected !== null ? cells[selected] : null;
  const drill = (cell) => {
    if (cell?.is_dir === true && onDrillDown) onDrillDown(cell);
  };

  return (
    <div className="tm-chart">
      <div className="tm-drawing" style={{ height }}>
        <svg
          width="100%"
          height={height}
          viewBox={`0 0 ${CANVAS_WIDTH} ${CANVAS_HEIGHT}`}
          preserveAspectRatio="none"
          role="img"
          aria-label="Disk treemap"
        >
          {cells.map((cell, i) => (
            <Cell
              // Paths are unique among siblings; the index keeps duplicates apart.
              key={`${asText(cell.path)}-${i}`}
              cell={cell}
              index={i}
              hovered={hovered === i}
              selected={selected === i}
              onHover={setHovered}
              onLeave={() => setHovered(null)}
              onSelect={setSelected}
              onOpen={drill}
            />
          ))}
        </svg>
        {hoveredCell && (
          <div className="tm-tooltip" role="tooltip">
            <div className="tm-tooltip-name">{shownName(hoveredCell.name)}</div>
            <div className="tm-tooltip-value font-mono">{formatBytes(hoveredCell.value)}</div>
            <div className="tm-tooltip-category">{asText(hoveredCell.category)}</div>
            {hoveredCell.is_dir === true && <div className="tm-tooltip-hint">Double click to open</div>}
          </div>
        )}
      </div>
      {selectedCell && (
        <div className="tm-selected" data-testid="treemap-selection">
          <Icon name={selectedCell.is_dir === true ? 'folder' : 'file'} size={16} color="var(--accent)" />
          <span className="tm-selected-name">{shownName(selectedCell.name)}</span>
          <span className="tm-selected-path font-mono" title={shownName(selectedCell.path)}>
            {shownName(selectedCell.path)}
          </span>
          <span className="tm-selected-size font-mono">{formatBytes(selectedCell.value)}</span>
          {selectedCell.is_dir === true && (
            <button type="button" className="btn btn-secondary btn-sm" onClick={() => drill(selectedCell)}>
              Drill Down
            </button>
          )}
        </div>
      )}
    </div>
  );
}

import './VirtualRows.css';

// Holds the height of the table rows that are not drawn (see lib/virtualRows.js). Hidden from
// assistive technology and from pointer events: it is empty space, not a row.
export function SpacerRow({ height, columns }) {
  if (!(height > 0)) return null;
  return (
    <tr className="virtual-spacer" aria-hidden="true">
      <td colSpan={columns} style={{ height }} />
    </tr>
  );
}

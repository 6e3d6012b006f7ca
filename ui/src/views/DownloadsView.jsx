// The user's Downloads folder, one level deep, with filters; chosen entries go
// to the trash.
import { formatBytes } from '../lib/format.js';
import { asText } from '../lib/shape.js';
import Icon from '../widgets/Icon.jsx';
import EmptyState from '../widgets/EmptyState.jsx';
import ConfirmDialog from '../widgets/ConfirmDialog.jsx';
import { askBeforeTrashMove } from '../lib/preferences.js';
import { ListHead } from './cleanupShared.jsx';
import { useDownloads } from './useDownloads.js';
import { DownloadFilters, DownloadsTable } from './DownloadsView.parts.jsx';
import './DownloadsView.css';

// The view's rules are checked on their own through the view's module.
export { downloadsFolder, passesFilter } from './DownloadsView.rules.js';

export default function DownloadsView() {
  const dl = useDownloads();
  const chosenSize = formatBytes(dl.chosenBytes);

  return (
    <div className="cv-view">
      <ListHead
        title="Downloads Folder Analysis"
        summary={
          <>
            {'Total Downloads: '}
            {formatBytes(dl.totalBytes)}
            {` (${dl.entries.length} items)`}
          </>
        }
      >
        <button type="button" className="btn btn-secondary" disabled={dl.loading} onClick={dl.reload}>
          <Icon name="refresh" size={14} />
          Rescan Downloads
        </button>
        <button type="button" className="btn btn-danger" disabled={dl.chosen.length === 0}
          onClick={() => askBeforeTrashMove(() => dl.setConfirmOpen(true), dl.clean)}
        >
          <Icon name="trash" size={14} />
          {`Trash Selected (${chosenSize})`}
        </button>
      </ListHead>
      <DownloadFilters filter={dl.filter} onFilter={dl.setFilter} />
      {!dl.loading && dl.shown.length === 0 ? (
        <EmptyState
          icon="downloads"
          title="No Items in this Category"
          description="No downloaded files found matching this filter."
        />
      ) : (
        <DownloadsTable
          shown={dl.shown}
          loading={dl.loading}
          selection={dl.selection}
          headerState={dl.headerState}
          sortKey={dl.sortKey}
          onSort={dl.setSortKey}
          onToggle={dl.toggle}
          onToggleShown={dl.toggleShown}
        />
      )}
      <ConfirmDialog
        isOpen={dl.confirmOpen}
        title="Move Selected Downloads to Trash"
        message={`Are you sure you want to move ${dl.chosen.length} downloaded file(s) totaling ${chosenSize} to the Trash?`}
        items={dl.chosen.map((e) => asText(e.path))}
        confirmText="Move to Trash"
        onConfirm={dl.clean}
        onCancel={() => dl.setConfirmOpen(false)}
      />
    </div>
  );
}

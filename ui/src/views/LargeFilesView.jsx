import ConfirmDialog from '../widgets/ConfirmDialog.jsx';
import EmptyState from '../widgets/EmptyState.jsx';
import { askBeforeTrashMove } from '../lib/preferences.js';
import { formatBytes } from '../lib/format.js';
import { LARGE_FILES_TARGET, useLargeFiles } from './useLargeFiles.js';
import { LargeFilesTable, LargeFilesToolbar, SelectionBar } from './LargeFilesView.parts.jsx';
import './LargeFilesView.css';

// "5 GB" from 5120 MiB, "500 MB" from 500.
export function minimumText(mib) {
  return mib >= 1024 ? `${mib / 1024} GB` : `${mib} MB`;
}

export default function LargeFilesView() {
  const large = useLargeFiles();
  const askToTrash = () => askBeforeTrashMove(() => large.setConfirmOpen(true), large.confirmRemoval);

  return (
    <div className="ff-view">
      <LargeFilesToolbar
        minMiB={large.minMiB}
        limit={large.limit}
        loading={large.loading}
        onMinimum={large.setMinMiB}
        onLimit={large.setLimit}
        onRefresh={large.reload}
      />

      {large.selection.size > 0 && (
        <SelectionBar
          count={large.selection.size}
          bytes={large.selectedBytes}
          onClear={large.clearSelection}
          onTrash={askToTrash}
        />
      )}

      <div className="card ff-table-card">
        {!large.loading && large.results.length === 0 ? (
          <EmptyState
            icon="large-files"
            title="No Large Files Found"
            description={`No files larger than ${minimumText(large.minMiB)} found in ${LARGE_FILES_TARGET}.`}
          />
        ) : (
          <LargeFilesTable
            results={large.results}
            loading={large.loading}
            selection={large.selection}
            allSelected={large.allSelected}
            onToggle={large.toggle}
            onToggleAll={large.toggleAll}
          />
        )}
      </div>

      <ConfirmDialog
        isOpen={large.confirmOpen}
        title="Move Selected Large Files to Trash"
        message={`Are you sure you want to move ${large.selection.size} large file(s) totaling ${formatBytes(large.selectedBytes)} to the system Trash?`}
        items={large.selectedItems}
        confirmText="Move to Trash"
        onConfirm={large.confirmRemoval}
        onCancel={() => large.setConfirmOpen(false)}
      />
    </div>
  );
}

import ConfirmDialog from '../widgets/ConfirmDialog.jsx';
import { askBeforeTrashMove } from '../lib/preferences.js';
import { groupsLosingEveryCopy } from './DuplicatesView.select.js';
import { useDuplicates } from './useDuplicates.js';
import { DuplicatesBody, DuplicatesSummary, RemovalMessage, SizeFilterBar } from './DuplicatesView.parts.jsx';
import './LargeFilesView.css';
import './DuplicatesView.css';

export default function DuplicatesView() {
  const dup = useDuplicates();
  const losing = dup.confirmOpen ? groupsLosingEveryCopy(dup.groups, dup.selection) : 0;

  return (
    <div className="ff-view">
      <SizeFilterBar minKiB={dup.minKiB} loading={dup.loading} onMinimum={dup.setMinKiB} onScan={dup.rescan} />

      {dup.groups.length > 0 && (
        <DuplicatesSummary
          groups={dup.groups}
          reclaimable={dup.reclaimable}
          selectedSize={dup.selectedSize}
          selectedCount={dup.selection.size}
          onSelect={dup.setSelection}
          onTrash={() => askBeforeTrashMove(() => dup.setConfirmOpen(true), dup.confirmRemoval)}
        />
      )}

      <DuplicatesBody
        loading={dup.loading}
        groups={dup.groups}
        selection={dup.selection}
        onToggle={dup.toggle}
        onScan={dup.rescan}
      />

      <ConfirmDialog
        isOpen={dup.confirmOpen}
        title="Move Duplicates to Trash"
        message={<RemovalMessage count={dup.selection.size} bytes={dup.selectedSize} losing={losing} />}
        items={[...dup.selection]}
        danger={losing > 0}
        confirmText="Move to Trash"
        onConfirm={dup.confirmRemoval}
        onCancel={() => dup.setConfirmOpen(false)}
      />
    </div>
  );
}

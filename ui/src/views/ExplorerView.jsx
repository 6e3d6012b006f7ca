import ConfirmDialog from '../widgets/ConfirmDialog.jsx';
import { revealPath } from '../lib/commands.js';
import { showToast } from '../lib/store.js';
import { asText } from '../lib/shape.js';
import { errorText } from '../lib/errorText.js';
import { useExplorer } from './useExplorer.js';
import { Breadcrumbs, ExplorerHead, ExplorerRows, ExplorerToolbar } from './ExplorerView.parts.jsx';
import './ExplorerView.css';

async function copyText(text) {
  if (typeof navigator === 'undefined' || !navigator.clipboard?.writeText) {
    throw new Error('clipboard unavailable');
  }
  await navigator.clipboard.writeText(text);
}

function reveal(item) {
  revealPath(item.path).catch((error) =>
    showToast(`Could not reveal path: ${errorText(error)}`, 'danger'),
  );
}

function copyPath(item) {
  copyText(asText(item.path)).then(
    () => showToast('Path copied to clipboard', 'info'),
    () => showToast('Could not copy the path to the clipboard', 'danger'),
  );
}

export default function ExplorerView() {
  const fx = useExplorer();
  const { pending } = fx;

  return (
    <div className="fx-view">
      <ExplorerToolbar
        parentPath={fx.parentPath}
        loading={fx.loading}
        pathInput={fx.pathInput}
        filter={fx.filter}
        onParent={() => fx.load(fx.parentPath)}
        onPathInput={fx.setPathInput}
        onGo={fx.reloadAsked}
        onFilter={fx.setFilter}
      />

      <Breadcrumbs crumbs={fx.crumbs} loading={fx.loading} onGo={fx.load} />

      <div className="card fx-table-card">
        <table className="data-table fx-table">
          <ExplorerHead sort={fx.sort} onSort={fx.sortBy} />
          <ExplorerRows
            entries={fx.entries}
            loading={fx.loading || fx.waiting}
            onOpen={fx.openEntry}
            onReveal={reveal}
            onCopyPath={copyPath}
            onTrash={fx.trashItem}
          />
        </table>
      </div>

      <ConfirmDialog
        isOpen={pending !== null}
        title="Move Item to Trash"
        message="Are you sure you want to move to Trash this item?"
        items={pending ? [asText(pending.path)] : []}
        confirmText="Move to Trash"
        onConfirm={fx.confirmRemoval}
        onCancel={fx.cancelRemoval}
      />
    </div>
  );
}

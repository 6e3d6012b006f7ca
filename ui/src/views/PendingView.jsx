import EmptyState from '../widgets/EmptyState.jsx';
import { findView } from '../shell/viewTable.js';

// Stand-in for a view that is not built yet: its real title over a clear note.
export default function PendingView({ viewId }) {
  const view = findView(viewId);
  return (
    <EmptyState
      icon={view?.icon ?? 'overview'}
      title={view?.title ?? 'Velmora'}
      description="This view is not available in this version yet."
    />
  );
}

import PendingView from './PendingView.jsx';

// Placeholder until the view lands.
export default function TrashView() {
  return <PendingView viewId="trash" />;
}

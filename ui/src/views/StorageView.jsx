import PendingView from './PendingView.jsx';

// Placeholder until the view lands.
export default function StorageView() {
  return <PendingView viewId="storage" />;
}

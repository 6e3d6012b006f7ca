import PendingView from './PendingView.jsx';

// Placeholder until the view lands.
export default function ExplorerView() {
  return <PendingView viewId="explorer" />;
}

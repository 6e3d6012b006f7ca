import PendingView from './PendingView.jsx';

// Placeholder until the view lands.
export default function CleanupView() {
  return <PendingView viewId="cleanup" />;
}

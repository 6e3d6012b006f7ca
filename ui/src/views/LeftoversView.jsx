import PendingView from './PendingView.jsx';

// Placeholder until the view lands.
export default function LeftoversView() {
  return <PendingView viewId="leftovers" />;
}

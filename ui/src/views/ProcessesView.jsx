import PendingView from './PendingView.jsx';

// Placeholder until the view lands.
export default function ProcessesView() {
  return <PendingView viewId="processes" />;
}

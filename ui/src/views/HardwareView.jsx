import PendingView from './PendingView.jsx';

// Placeholder until the view lands.
export default function HardwareView() {
  return <PendingView viewId="hardware" />;
}

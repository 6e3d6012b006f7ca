import PendingView from './PendingView.jsx';

// Placeholder until the view lands.
export default function HealthView() {
  return <PendingView viewId="health" />;
}

import PendingView from './PendingView.jsx';

// Placeholder until the view lands.
export default function StartupView() {
  return <PendingView viewId="startup" />;
}

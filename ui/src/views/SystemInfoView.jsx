import PendingView from './PendingView.jsx';

// Placeholder until the view lands.
export default function SystemInfoView() {
  return <PendingView viewId="system-info" />;
}

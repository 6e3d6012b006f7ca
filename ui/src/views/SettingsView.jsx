import PendingView from './PendingView.jsx';

// Placeholder until the view lands.
export default function SettingsView() {
  return <PendingView viewId="settings" />;
}

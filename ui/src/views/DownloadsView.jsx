import PendingView from './PendingView.jsx';

// Placeholder until the view lands.
export default function DownloadsView() {
  return <PendingView viewId="downloads" />;
}

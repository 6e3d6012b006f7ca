import PendingView from './PendingView.jsx';

// Placeholder until the view lands.
export default function LargeFilesView() {
  return <PendingView viewId="large-files" />;
}

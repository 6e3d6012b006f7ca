import PendingView from './PendingView.jsx';

// Placeholder until the view lands.
export default function LargeFoldersView() {
  return <PendingView viewId="large-folders" />;
}

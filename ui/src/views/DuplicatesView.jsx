import PendingView from './PendingView.jsx';

// Placeholder until the view lands.
export default function DuplicatesView() {
  return <PendingView viewId="duplicates" />;
}

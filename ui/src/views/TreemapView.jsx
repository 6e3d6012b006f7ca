import PendingView from './PendingView.jsx';

// Placeholder until the view lands.
export default function TreemapView() {
  return <PendingView viewId="treemap" />;
}

import PendingView from './PendingView.jsx';

// Placeholder until the view lands.
export default function CacheView() {
  return <PendingView viewId="cache" />;
}

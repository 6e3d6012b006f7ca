import PendingView from './PendingView.jsx';

// Placeholder until the view lands.
export default function OverviewView() {
  return <PendingView viewId="overview" />;
}

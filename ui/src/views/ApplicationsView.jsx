import PendingView from './PendingView.jsx';

// Placeholder until the view lands.
export default function ApplicationsView() {
  return <PendingView viewId="applications" />;
}

import PendingView from './PendingView.jsx';

// Placeholder until the view lands.
export default function HistoryView() {
  return <PendingView viewId="history" />;
}

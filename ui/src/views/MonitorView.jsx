import PendingView from './PendingView.jsx';
import { getAppState } from '../lib/store.js';

// Placeholder until the view lands. One page for cpu, memory and network;
// only the header differs.
export default function MonitorView() {
  return <PendingView viewId={getAppState().activeTab} />;
}

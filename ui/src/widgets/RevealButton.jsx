import Icon from './Icon.jsx';
import { invokeCommand } from '../lib/bridge.js';
import { showToast } from '../lib/store.js';
import { errorText } from '../lib/latestRequest.js';

// Shows a path in the desktop's file manager; the back end's refusal is shown
// as it is.
export function revealPath(path) {
  invokeCommand('reveal_path', { path }).catch((error) => showToast(errorText(error), 'danger'));
}

export default function RevealButton({ path, title = 'Reveal in File Manager', size = 15 }) {
  return (
    <button type="button" className="btn-icon" title={title} aria-label={title} onClick={() => revealPath(path)}>
      <Icon name="external" size={size} />
    </button>
  );
}

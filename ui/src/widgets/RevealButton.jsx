import { RowIcon } from './Icon.jsx';
import { revealPath } from '../lib/commands.js';
import { showToast } from '../lib/store.js';
import { errorText } from '../lib/errorText.js';

// Shows a path in the desktop's file manager; the back end's refusal is shown
// as it is.
function reveal(path) {
  revealPath(path).catch((error) => showToast(errorText(error), 'danger'));
}

export default function RevealButton({ path, title = 'Reveal in File Manager', size = 15 }) {
  return (
    <button type="button" className="btn-icon" title={title} aria-label={title} onClick={() => reveal(path)}>
      <RowIcon name="external" size={size} />
    </button>
  );
}

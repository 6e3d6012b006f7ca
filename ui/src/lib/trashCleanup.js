// Moving chosen paths to the trash with `execute_cleanup`, one request at a
// time: a second press of the confirm button while the first is under way
// sends nothing.
import { useCallback, useRef } from 'react';
import { executeCleanup } from './commands.js';
import { showToast } from './store.js';
import { errorText } from './errorText.js';

// Every cleanup of the list views goes to the trash.
function cleanupRequest(paths) {
  return { items: paths, moveToTrash: true };
}

// Returns `run(paths, onAnswer, failurePrefix)`; a rejection (or a throw of
// `onAnswer`) is shown as the prefix followed by its text.
export function useTrashCleanup() {
  const busy = useRef(false);
  return useCallback((paths, onAnswer, failurePrefix) => {
    if (paths.length === 0 || busy.current) return;
    busy.current = true;
    executeCleanup(cleanupRequest(paths))
      .then(onAnswer)
      .catch((error) => showToast(`${failurePrefix}${errorText(error)}`, 'danger'))
      .finally(() => {
        busy.current = false;
      });
  }, []);
}

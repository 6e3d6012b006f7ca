// A view's one-shot report: loaded on mount and on demand, with a loading
// flag. A failure shows `failurePrefix` and the rejection as a danger toast and
// keeps what was shown before; answers that arrive after the view was left,
// or after a newer request, are dropped.
import { useCallback, useEffect, useRef, useState } from 'react';
import { invokeCommand } from './bridge.js';
import { showToast } from './store.js';

export function useCommandReport(command, failurePrefix, shape) {
  const [data, setData] = useState(null);
  const [loading, setLoading] = useState(true);
  const live = useRef({ mounted: true, issued: 0 });

  const load = useCallback(() => {
    const s = live.current;
    const seq = ++s.issued;
    setLoading(true);
    return invokeCommand(command, {})
      .then((answer) => {
        if (s.mounted && seq === s.issued) setData(shape(answer));
      })
      .catch((error) => {
        if (s.mounted) showToast(`${failurePrefix}${error}`, 'danger');
      })
      .finally(() => {
        if (s.mounted && seq === s.issued) setLoading(false);
      });
  }, [command, failurePrefix, shape]);

  useEffect(() => {
    const s = live.current;
    s.mounted = true;
    load();
    return () => {
      s.mounted = false;
    };
  }, [load]);

  return { data, loading, load };
}

// A view's one-shot report: loaded on mount and on demand, with a loading
// flag. A failure shows `failurePrefix` and the rejection as a danger toast and
// keeps what was shown before; answers that arrive after the view was left,
// or after a newer request, are dropped. `fetchReport` is one of the
// argument-less functions of ./commands.js.
import { useCallback, useEffect, useState } from 'react';
import { showToast } from './store.js';
import { useLatestRequest, useMounted } from './useLatestRequest.js';

export function useCommandReport(fetchReport, failurePrefix, shape) {
  const [data, setData] = useState(null);
  const [loading, setLoading] = useState(true);
  const begin = useLatestRequest();
  const isMounted = useMounted();

  const load = useCallback(() => {
    const { isCurrent } = begin();
    setLoading(true);
    return fetchReport()
      .then((answer) => {
        if (isCurrent()) setData(shape(answer));
      })
      .catch((error) => {
        // Any failure while the view is open is worth telling, even a
        // superseded one.
        if (isMounted()) showToast(`${failurePrefix}${error}`, 'danger');
      })
      .finally(() => {
        if (isCurrent()) setLoading(false);
      });
  }, [begin, isMounted, fetchReport, failurePrefix, shape]);

  useEffect(() => {
    load();
  }, [load]);

  return { data, loading, load };
}

// Views send a new request whenever the user changes what they look at, and
// nothing cancels the earlier ones. Only the newest request of a kind may
// touch the view: an older answer arriving late would otherwise overwrite
// what the user asked for last (or reach a view that is gone).
import { useCallback, useEffect, useRef } from 'react';
import { showToast } from './store.js';

// Returns `begin()`: call it when a request starts; it gives `isCurrent()`,
// true while no later request has begun and the component is still mounted.
export function useLatestRequest() {
  const latest = useRef(0);
  const mounted = useRef(true);
  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
    };
  }, []);
  return useCallback(() => {
    latest.current += 1;
    const ticket = latest.current;
    return () => mounted.current && ticket === latest.current;
  }, []);
}

// Rejections of the bridge are texts; anything else is shown by its message.
export function errorText(error) {
  if (typeof error === 'string') return error;
  if (error && typeof error.message === 'string') return error.message;
  return String(error);
}

// A view's load: `load(start, onAnswer, failurePrefix)` calls `start()` for
// the request's promise as the newest of its kind, with `setLoading` on while
// it runs. Only the newest request's answer reaches `onAnswer`, and only its
// failure is shown, as the prefix followed by the error's text.
export function useLatestLoad(setLoading) {
  const begin = useLatestRequest();
  return useCallback(
    (start, onAnswer, failurePrefix) => {
      const isCurrent = begin();
      setLoading(true);
      start()
        .then((answer) => {
          if (isCurrent()) onAnswer(answer);
        })
        .catch((error) => {
          if (isCurrent()) showToast(`${failurePrefix}${errorText(error)}`, 'danger');
        })
        .finally(() => {
          if (isCurrent()) setLoading(false);
        });
    },
    [begin, setLoading],
  );
}

// Views send a new request whenever the user changes what they look at, and
// nothing cancels the earlier ones. Only the newest request of a kind may
// touch the view: an older answer arriving late would otherwise overwrite
// what the user asked for last (or reach a view that is gone).
import { useCallback, useEffect, useRef } from 'react';
import { showToast } from './store.js';
import { errorText } from './errorText.js';

// Returns `isMounted()`: false once the component is gone, so a late answer
// or a follow-up request can be dropped.
export function useMounted() {
  const mounted = useRef(true);
  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
    };
  }, []);
  return useCallback(() => mounted.current, []);
}

// Returns `begin()`: call it when a request starts. Its ticket answers
//  - isCurrent(): no later request has begun and the component is mounted;
//    for loads, where only the answer to what the user asked last counts;
//  - takeIfNewer(): no later request's answer has been taken yet, and the
//    component is mounted; a true answer takes this one. For polls, which may
//    overlap on a slow back end: every answer is worth showing, but never an
//    older one after a newer, so the figures never step back in time.
export function useLatestRequest() {
  const isMounted = useMounted();
  const counts = useRef({ begun: 0, taken: 0 });
  return useCallback(() => {
    const c = counts.current;
    c.begun += 1;
    const ticket = c.begun;
    return {
      isCurrent: () => isMounted() && ticket === c.begun,
      takeIfNewer: () => {
        if (!isMounted() || ticket < c.taken) return false;
        c.taken = ticket;
        return true;
      },
    };
  }, [isMounted]);
}

// A view's load: `load(start, onAnswer, failurePrefix)` calls `start()` for
// the request's promise as the newest of its kind, with `setLoading` on while
// it runs. Only the newest request's answer reaches `onAnswer`, and only its
// failure is shown, as the prefix followed by the error's text.
export function useLatestLoad(setLoading) {
  const begin = useLatestRequest();
  return useCallback(
    (start, onAnswer, failurePrefix) => {
      const { isCurrent } = begin();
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

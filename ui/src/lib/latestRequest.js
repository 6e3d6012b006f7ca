// Views send a new request whenever the user changes what they look at, and
// nothing cancels the earlier ones. Only the newest request of a kind may
// touch the view: an older answer arriving late would otherwise overwrite
// what the user asked for last (or reach a view that is gone).
import { useCallback, useEffect, useRef } from 'react';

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

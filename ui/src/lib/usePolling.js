// Calls `tick` every `periodMs` while the component is mounted, and once at
// mount when `immediate`. The newest `tick` is called, so it may close over
// current state without restarting the timer.
import { useEffect, useRef } from 'react';

export function usePolling(tick, periodMs, { immediate = false } = {}) {
  const latest = useRef(tick);
  latest.current = tick;
  useEffect(() => {
    if (immediate) latest.current();
    const timer = setInterval(() => latest.current(), periodMs);
    return () => clearInterval(timer);
  }, [periodMs, immediate]);
}

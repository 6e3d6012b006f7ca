// The only way the page reaches the back end: named commands and two events.
// Views call the commands through ./commands.js, one function each. Inside the
// window the host injects its globals and serves two modules at fixed paths
// (ui/host-modules); in a plain browser the built-in samples answer instead.
import { mockInvoke } from './mock.js';

const CORE_MODULE = '/assets/core-DhEqZVGG.js';
const EVENT_MODULE = '/assets/event-CNdo2oXa.js';

function hostPresent() {
  return (
    typeof window !== 'undefined' &&
    (window.__VELMORA_INTERNALS__ != null || window.__VELMORA_IPC__ != null)
  );
}

const noop = () => {};

// The module loader and the host test are parameters so tests can stand in
// for the window; the page itself uses `defaultBridge` below.
export function createBridge({
  insideHost = hostPresent(),
  loadCore = () => import(/* @vite-ignore */ CORE_MODULE),
  loadEvent = () => import(/* @vite-ignore */ EVENT_MODULE),
  mock = mockInvoke,
} = {}) {
  let corePromise = null;
  let eventPromise = null;

  // A failed load is forgotten so the next call tries again.
  function once(load, get, set) {
    if (!get()) {
      const p = Promise.resolve().then(load);
      p.catch(() => set(null));
      set(p);
    }
    return get();
  }
  const core = () => once(loadCore, () => corePromise, (p) => { corePromise = p; });
  const events = () => once(loadEvent, () => eventPromise, (p) => { eventPromise = p; });

  async function invokeCommand(name, args = {}) {
    if (!insideHost) return mock(name, args);
    try {
      const mod = await core();
      return await mod.invoke(name, args);
    } catch (error) {
      console.error(`Command '${name}' failed:`, error);
      throw error;
    }
  }

  async function listenToEvent(name, handler) {
    if (!insideHost) return noop;
    try {
      const mod = await events();
      const detach = await mod.listen(name, handler);
      if (typeof detach !== 'function') return noop;
      // Detaching is best effort: the page may be going away.
      return () => {
        try {
          Promise.resolve(detach()).catch(noop);
        } catch {
          /* already gone */
        }
      };
    } catch (error) {
      console.warn(`Failed to attach listener for ${name}:`, error);
      return noop;
    }
  }

  return { isInsideHost: insideHost, invokeCommand, listenToEvent };
}

const defaultBridge = createBridge();

export const invokeCommand = defaultBridge.invokeCommand;
export const listenToEvent = defaultBridge.listenToEvent;
export { mockInvoke };

// The host's command module: calls a back-end command by name through the window's bridge.
function internals() {
  const host = window.__VELMORA_INTERNALS__;
  if (!host) throw new Error("not running inside the Velmora window");
  return host;
}

// Resolves with the command's JSON answer; rejects with its error text.
export function invoke(cmd, args = {}) {
  try {
    return internals().invoke(cmd, args);
  } catch (error) {
    return Promise.reject(String(error && error.message ? error.message : error));
  }
}

export function transformCallback(callback) {
  return internals().transformCallback(callback);
}

export function unregisterCallback(id) {
  internals().unregisterCallback(id);
}

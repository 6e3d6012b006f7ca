// Placeholder until the host's own command module lands here.
export function invoke(cmd, args = {}) {
  return window.__VELMORA_INTERNALS__.invoke(cmd, args);
}

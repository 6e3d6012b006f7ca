// Stands in for ui/src/lib/bridge.js while command_keys.mjs loads ui/src/lib/commands.js: it
// records each call instead of sending it. The same file is the loader hook that puts it there;
// node runs that on a thread of its own, where only `resolve` is used.
export const sent = [];

export function invokeCommand(name, args = {}) {
  sent.push({ name, args });
  return Promise.resolve(null);
}

export async function resolve(specifier, context, nextResolve) {
  if (specifier === './bridge.js' && context.parentURL?.endsWith('/lib/commands.js')) {
    return { url: import.meta.url, shortCircuit: true };
  }
  return nextResolve(specifier, context);
}

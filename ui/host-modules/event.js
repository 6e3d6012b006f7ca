// The host's event module: attaches and detaches listeners of back-end events.
import { invoke, transformCallback, unregisterCallback } from "./core-DhEqZVGG.js";

export async function unlisten(event, eventId) {
  await invoke("plugin:event|unlisten", { event, eventId });
}

// `handler` receives {event, id, payload}; resolves with a function that detaches it.
export async function listen(event, handler) {
  const callbackId = transformCallback(handler);
  let eventId;
  try {
    eventId = await invoke("plugin:event|listen", { event, handler: callbackId });
  } catch (error) {
    unregisterCallback(callbackId);
    throw error;
  }
  return async () => {
    unregisterCallback(callbackId);
    await unlisten(event, eventId);
  };
}

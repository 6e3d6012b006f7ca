// Placeholder until the host's own event module lands here.
export async function unlisten(event, eventId) {
  window.__VELMORA_INTERNALS__.unregisterCallback(eventId);
  return window.__VELMORA_INTERNALS__.invoke('plugin:event|unlisten', { event, eventId });
}

export async function listen(event, handler) {
  const internals = window.__VELMORA_INTERNALS__;
  const handlerId = internals.transformCallback(handler);
  const eventId = await internals.invoke('plugin:event|listen', { event, handler: handlerId });
  return async () => unlisten(event, eventId ?? handlerId);
}

// Injected at document start into the application's own page (top frame only). Defines the two
// host globals the page and the host modules use. Every message to the back end is one text: this
// load's token followed by the JSON text {cmd, args}; every answer comes back as one JSON text,
// except a large list, which the host hands over in parts this script fetches one task at a time
// (so the window draws between them) and joins before the caller sees it.
// The message handlers are visible to every frame, the token is not: the host hands it to this
// function alone (it appends the call with the token, a fresh one for every page load), and it
// stays in this closure, so a frame of any other origin, a sandboxed one included, is refused.
(function (token) {
  "use strict";
  if (window.__VELMORA_INTERNALS__) return;
  const handlers = window.webkit && window.webkit.messageHandlers;
  if (!handlers || !handlers.velmora) return;
  // Bound now, so page code that replaces the objects later can neither intercept calls nor see
  // the token.
  const post = handlers.velmora.postMessage.bind(handlers.velmora);
  const ready = handlers.velmoraReady.postMessage.bind(handlers.velmoraReady);
  const postPart = handlers.velmoraPart.postMessage.bind(handlers.velmoraPart);
  const postTheme = handlers.velmoraTheme ? handlers.velmoraTheme.postMessage.bind(handlers.velmoraTheme) : null;
  const stringify = JSON.stringify;
  const parse = JSON.parse;
  // The host's limit, in bytes of UTF-8: each UTF-16 unit is one to three of them.
  const MAX_MESSAGE_BYTES = 64 * 1024 * 1024;

  // The UTF-8 length of a JSON text (whose surrogates come in pairs: four bytes a pair).
  function utf8Length(text) {
    let bytes = text.length;
    for (let i = 0; i < text.length; i++) {
      const unit = text.charCodeAt(i);
      if (unit >= 0x80) bytes += unit < 0x800 || (unit >= 0xd800 && unit < 0xe000) ? 1 : 2;
    }
    return bytes;
  }
  function tooLarge(message) {
    const units = token.length + message.length;
    if (units > MAX_MESSAGE_BYTES) return true;
    return units * 3 > MAX_MESSAGE_BYTES && token.length + utf8Length(message) > MAX_MESSAGE_BYTES;
  }

  const callbacks = new Map();
  let nextCallbackId = 1;
  const listeners = new Map();  // event name -> [{id, handler}]

  function transformCallback(callback) {
    const id = nextCallbackId++;
    callbacks.set(id, callback);
    return id;
  }

  function unregisterCallback(id) {
    callbacks.delete(id);
  }

  function errorText(error) {
    if (typeof error === "string") return error;
    if (error && typeof error.message === "string") return error.message;
    return String(error);
  }

  function forgetListener(event, eventId) {
    const list = listeners.get(event);
    if (!list) return;
    const kept = list.filter((l) => l.id !== eventId);
    if (kept.length) listeners.set(event, kept);
    else listeners.delete(event);
  }

  // A reply that starts with this character is a large answer split by the host: the number its
  // parts are fetched under, the JSON name of the member holding the list (null: the answer is the
  // list) and the answer with that list emptied, a line each. Each part is "+" (more follow) or
  // "." (the last) and a JSON array of the list's next elements.
  const SPLIT = "\u0001";

  async function gatherSplit(reply) {
    const idEnd = reply.indexOf("\n");
    const keyEnd = reply.indexOf("\n", idEnd + 1);
    const id = reply.slice(1, idEnd);
    const key = parse(reply.slice(idEnd + 1, keyEnd));
    const frame = parse(reply.slice(keyEnd + 1));
    const items = [];
    for (;;) {
      const part = await postPart(token + id);
      const chunk = parse(part.slice(1));
      for (let i = 0; i < chunk.length; i++) items.push(chunk[i]);
      if (part[0] !== "+") break;
    }
    if (key === null) return items;
    // Defined rather than assigned, so that a member named like a built-in ("__proto__") is put
    // back as the member it was.
    Object.defineProperty(frame, key, { value: items, writable: true, enumerable: true, configurable: true });
    return frame;
  }

  function invoke(cmd, args) {
    let message;
    try {
      message = stringify({ cmd: String(cmd), args: args === undefined ? {} : args });
    } catch (error) {
      return Promise.reject(errorText(error));
    }
    // Judged here first so an oversized message is never copied to the host (which judges again).
    if (tooLarge(message)) {
      return Promise.reject("Refused: a bridge message may be at most 64 MiB");
    }
    // Detach at once: no event reaches a listener after its unlisten was sent.
    if (cmd === "plugin:event|unlisten" && args) forgetListener(args.event, args.eventId);
    return post(token + message)
      .then((reply) => (reply[0] === SPLIT ? gatherSplit(reply) : parse(reply)))
      .then(
      (value) => {
        if (cmd === "plugin:event|listen") {
          const list = listeners.get(args.event) || [];
          list.push({ id: value, handler: args.handler });
          listeners.set(args.event, list);
        }
        return value;
      },
      (error) => {
        throw errorText(error);
      });
  }

  // Called by the host with the event's name and its payload as JSON text.
  function dispatch(event, payloadJson) {
    const list = listeners.get(event);
    if (!list) return;
    let payload;
    try {
      payload = parse(payloadJson);
    } catch (error) {
      console.error("velmora: event", event, "carried invalid JSON");
      return;
    }
    for (const listener of list.slice()) {
      const callback = callbacks.get(listener.handler);
      if (!callback) continue;
      try {
        callback({ event, id: listener.id, payload });
      } catch (error) {
        console.error(error);
      }
    }
  }

  // The theme the page applies, for the host to open the next window in (a theme name, with the token
  // like every message).
  function reportTheme(theme) {
    if (postTheme) postTheme(token + String(theme));
  }

  const fixed = (value) => ({ value: Object.freeze(value), writable: false, configurable: false });
  Object.defineProperty(window, "__VELMORA_INTERNALS__",
                        fixed({ invoke, transformCallback, unregisterCallback, reportTheme }));
  Object.defineProperty(window, "__VELMORA_IPC__", fixed({ dispatch }));
  ready(token);
})

// Init script run before the page's own scripts: it plays the window's host
// side of the bridge. Answers come from a fixture table; every call is
// recorded on window.__fakeHost so a test can read it back.
(function installFakeHost(fixtures) {
  const answers = fixtures.answers || {};
  const errors = fixtures.errors || {};
  const callbacks = new Map();
  const listeners = new Map(); // event name -> Set of callback ids
  let nextId = 1;
  const calls = [];

  function invoke(cmd, args) {
    calls.push({ cmd, args: JSON.parse(JSON.stringify(args ?? {})) });
    if (cmd === 'plugin:event|listen') {
      if (!listeners.has(args.event)) listeners.set(args.event, new Set());
      listeners.get(args.event).add(args.handler);
      return Promise.resolve(args.handler);
    }
    if (cmd === 'plugin:event|unlisten') {
      listeners.get(args.event)?.delete(args.eventId);
      return Promise.resolve(null);
    }
    if (Object.prototype.hasOwnProperty.call(errors, cmd)) return Promise.reject(errors[cmd]);
    if (Object.prototype.hasOwnProperty.call(answers, cmd)) {
      return Promise.resolve(JSON.parse(JSON.stringify(answers[cmd])));
    }
    return Promise.reject(`Command ${cmd} not found`);
  }

  window.__VELMORA_INTERNALS__ = {
    invoke,
    transformCallback(fn) {
      const id = nextId++;
      callbacks.set(id, fn);
      return id;
    },
    unregisterCallback(id) {
      callbacks.delete(id);
    },
  };

  window.__VELMORA_IPC__ = {
    dispatch(eventName, payloadJsonText) {
      const payload = JSON.parse(payloadJsonText);
      for (const id of listeners.get(eventName) ?? []) {
        const fn = callbacks.get(id);
        if (fn) fn({ event: eventName, id, payload });
      }
    },
  };

  window.__fakeHost = {
    calls,
    listenerCount: (name) => (listeners.get(name)?.size ?? 0),
    emit: (name, payload) => window.__VELMORA_IPC__.dispatch(name, JSON.stringify(payload)),
  };
})(__FIXTURES__);

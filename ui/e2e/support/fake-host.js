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

  // Resolves once the page has handled what it was just given (an event, an answer): the page takes
  // both through callbacks and promise reactions, which all run before the next task; a render they
  // ask for is posted as a message (React's scheduler), so a message posted from that next task
  // arrives after the render. A check that something did not happen waits for this first.
  function settled() {
    return new Promise((done) => setTimeout(() => {
      const channel = new MessageChannel();
      channel.port1.onmessage = () => {
        channel.port1.close();
        done();
      };
      channel.port2.postMessage(null);
    }));
  }

  window.__fakeHost = {
    calls,
    listenerCount: (name) => (listeners.get(name)?.size ?? 0),
    emit: (name, payload) => {
      window.__VELMORA_IPC__.dispatch(name, JSON.stringify(payload));
      return settled();
    },
    settled,
  };
})(__FIXTURES__);

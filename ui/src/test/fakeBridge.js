// A stand-in for the command bridge in view tests: answers from per-command
// handlers (a handler that throws rejects with what it threw), records every
// call, and can hold a command's calls until the test answers them, so tests
// can decide the order in which answers arrive.
export function createFakeBridge() {
  let handlers = {};
  let held = {};
  const calls = [];

  function invoke(cmd, args = {}) {
    calls.push({ cmd, args });
    if (held[cmd]) {
      return new Promise((resolve, reject) => held[cmd].push({ args, resolve, reject }));
    }
    const handler = handlers[cmd];
    if (!handler) return Promise.resolve([]);
    try {
      return Promise.resolve(typeof handler === 'function' ? handler(args) : handler);
    } catch (error) {
      return Promise.reject(error);
    }
  }

  return {
    invoke,
    calls,
    reset() {
      handlers = {};
      held = {};
      calls.length = 0;
    },
    // answer: a value, or a function of the arguments
    on(cmd, answer) {
      handlers[cmd] = answer;
    },
    fail(cmd, text) {
      handlers[cmd] = () => {
        throw text;
      };
    },
    hold(cmd) {
      held[cmd] = held[cmd] ?? [];
    },
    waiting(cmd) {
      return held[cmd] ?? [];
    },
    argsOf(cmd) {
      return calls.filter((c) => c.cmd === cmd).map((c) => c.args);
    },
  };
}

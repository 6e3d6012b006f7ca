// Init script run after the fake host's: every answer the page receives through the host's
// invoke, and every event payload, is copied to window.__answersSeen as [kind, name, value], so the
// harness can hold them to the back end's records when the test closes its page. A test that puts
// its own invoke in place (to hold or reorder answers) is logged the same way.
(function logAnswers() {
  const seen = [];
  window.__answersSeen = seen;
  const copy = (value) => JSON.parse(JSON.stringify(value ?? null));
  const host = window.__VELMORA_INTERNALS__;
  const logged = (invoke) => (cmd, args) =>
    invoke(cmd, args).then((value) => {
      seen.push(['answer', cmd, copy(value)]);
      return value;
    });
  let invoke = logged(host.invoke);
  Object.defineProperty(host, 'invoke', {
    get: () => invoke,
    set: (next) => {
      invoke = logged(next);
    },
  });
  const ipc = window.__VELMORA_IPC__;
  const dispatch = ipc.dispatch;
  ipc.dispatch = (eventName, payloadJsonText) => {
    seen.push(['event', eventName, JSON.parse(payloadJsonText)]);
    return dispatch(eventName, payloadJsonText);
  };
})();

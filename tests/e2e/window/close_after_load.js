// Injected by the e2e harness: once the page has loaded with its host globals, report it and ask
// the harness to close the window the way a window manager would.
(() => {
  const report = (text) => window.webkit.messageHandlers.velmoraTest.postMessage(text);
  report(`loaded ${Boolean(window.__VELMORA_INTERNALS__)}`);
  report(`stored ${localStorage.getItem("velmora_e2e")}`);
  report("close-window");
})();

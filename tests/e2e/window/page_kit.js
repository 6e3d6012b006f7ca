// Injected by the e2e harness before a test's own page script (VELMORA_HARNESS_SCRIPT lists both):
// the helpers every page script uses to report to its test and to wait for the page.
window.velmoraE2e = (() => {
  // Each report is one "key value" line on the harness's stdout.
  const report = (key, value) =>
    window.webkit.messageHandlers.velmoraTest.postMessage(value === undefined ? key : `${key} ${value}`);
  const pause = (ms) => new Promise((ok) => setTimeout(ok, ms));
  // A deadline against a hang only: a loaded machine may be slow, so it is generous. Nothing is
  // probed while the page still shows the frame drawn at build time: its controls are inert
  // copies until the first render replaces them.
  const waitFor = async (what, probe, tries = 1800) => {
    for (let i = 0; i < tries; i++) {
      const found = !document.querySelector("[data-shell]") && probe();
      if (found) return found;
      await pause(100);
    }
    throw new Error(`gave up waiting for ${what}`);
  };
  return { report, pause, waitFor };
})();

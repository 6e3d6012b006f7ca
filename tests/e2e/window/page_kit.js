// Injected by the e2e harness before a test's own page script (VELMORA_HARNESS_SCRIPT lists both):
// the helpers every page script uses to report to its test and to wait for the page.
window.velmoraE2e = (() => {
  // Each report is one "key value" line on the harness's stdout.
  const report = (key, value) =>
    window.webkit.messageHandlers.velmoraTest.postMessage(value === undefined ? key : `${key} ${value}`);
  const pause = (ms) => new Promise((ok) => setTimeout(ok, ms));
  // A deadline against a hang only: a loaded machine may be slow, so it is generous.
  const waitFor = async (what, probe, tries = 1800) => {
    for (let i = 0; i < tries; i++) {
      const found = probe();
      if (found) return found;
      await pause(100);
    }
    throw new Error(`gave up waiting for ${what}`);
  };
  return { report, pause, waitFor };
})();

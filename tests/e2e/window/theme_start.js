// Injected by the e2e harness into the app's page at document end. Reports the theme the page
// applied once its header shows, and closes the window when the test presses F8 in it, so the
// test can take its screenshots of the start first.
(async () => {
  const report = (key, value) =>
    window.webkit.messageHandlers.velmoraTest.postMessage(value === undefined ? key : `${key} ${value}`);
  const pause = (ms) => new Promise((ok) => setTimeout(ok, ms));
  const waitFor = async (what, probe) => {
    for (let i = 0; i < 1800; i++) {
      const found = probe();
      if (found) return found;
      await pause(100);
    }
    throw new Error(`gave up waiting for ${what}`);
  };
  let go = false;
  window.addEventListener("keydown", (e) => { if (e.key === "F8") go = true; });
  try {
    await waitFor("the header", () => document.querySelector(".theme-toggle"));
    report("theme", document.documentElement.getAttribute("data-theme"));
    await waitFor("F8", () => go);
    report("done");
  } catch (error) {
    report("drive-error", String(error && error.message ? error.message : error));
  }
  report("close-window");
})();

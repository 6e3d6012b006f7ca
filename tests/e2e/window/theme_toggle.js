// Injected by the e2e harness into the app's page at document end: presses the header's theme
// button once, as a person would, reports the theme it then shows, and closes the window.
(async () => {
  const { report, pause, waitFor } = window.velmoraE2e;
  try {
    const button = await waitFor("the theme button", () => document.querySelector(".theme-toggle"));
    const before = document.documentElement.getAttribute("data-theme");
    button.click();
    await waitFor("the other theme", () => document.documentElement.getAttribute("data-theme") !== before);
    report("theme", document.documentElement.getAttribute("data-theme"));
    report("done");
  } catch (error) {
    report("drive-error", String(error && error.message ? error.message : error));
  }
  report("close-window");
})();

// Injected by the e2e harness into the app's page at document end. Reports the icon on the opening
// frame's theme button and the theme the page applied once its header shows, and closes the window
// when the test presses F8 in it, so the test can take its screenshots of the start first.
(async () => {
  const { report, pause, waitFor } = window.velmoraE2e;
  let go = false;
  window.addEventListener("keydown", (e) => { if (e.key === "F8") go = true; });
  // The opening frame (drawn at build time, before the stored theme is known) at its first paint: the
  // theme button's icon it shows. The page's script starts only after this frame.
  requestAnimationFrame(() => {
    const frame = document.querySelector("[data-shell] .theme-toggle");
    const shown = frame ? [...frame.querySelectorAll("svg")].filter((icon) => icon.getClientRects().length > 0) : [];
    report("frame-theme-icon", frame ? shown.map((icon) => icon.getAttribute("class")).join(" + ") || "none" : "gone");
  });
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

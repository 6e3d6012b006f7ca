// Injected by the e2e harness into the app's page at document end: shows every view of the
// sidebar in the page's theme, then in the other one (through the header's theme button), and
// for each reports "view THEME ID" once the view has settled, then waits for F8 (pressed by the
// test once it has its screenshot). The last reports are "done" and "close-window".
(async () => {
  const { report, pause, waitFor } = window.velmoraE2e;
  const $ = (selector) => document.querySelector(selector);
  let goes = 0;
  window.addEventListener("keydown", (e) => { if (e.key === "F8") goes += 1; });
  const frames = () => new Promise((ok) => requestAnimationFrame(() => requestAnimationFrame(ok)));
  // A view has settled when nothing in it says it is still at work (a view that stays busy past
  // the wait is shown as it is).
  const busy = () => $(".cv-loading, .dup-loading, .ff-loading") ||
    /(Reading|Generating|Analyzing|Analysing|Scanning|Loading|Searching|Calculating)[^.]*\.\.\./.test($(".content-scroll")?.textContent ?? "");
  try {
    await waitFor("the sidebar", () => $(".sidebar-item"));
    const views = [...document.querySelectorAll(".sidebar-item")].map((b) => b.dataset.view);
    for (let pass = 0; pass < 2; pass++) {
      if (pass === 1) {
        const before = document.documentElement.getAttribute("data-theme");
        $(".theme-toggle").click();
        await waitFor("the other theme", () => document.documentElement.getAttribute("data-theme") !== before);
      }
      const theme = document.documentElement.getAttribute("data-theme");
      for (const view of views) {
        $(`.sidebar-item[data-view="${view}"]`).click();
        await frames();
        await waitFor(`${view} to settle`, () => !busy(), 600).catch(() => {});
        await frames();
        const wanted = goes + 1;
        report("view", `${theme} ${view}`);
        await waitFor("F8", () => goes >= wanted);
      }
    }
    report("done");
  } catch (error) {
    report("drive-error", String(error && error.message ? error.message : error));
  }
  report("close-window");
})();

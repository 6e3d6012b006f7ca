// Injected by the e2e harness into the app's page at document end: opens the leftovers view as
// a person would and reports what it offers: the candidates' names, every listed path and the
// preselected ones. The last reports are "done" and "close-window".
(async () => {
  const { report, pause, waitFor } = window.velmoraE2e;
  const $$ = (selector) => [...document.querySelectorAll(selector)];
  try {
    (await waitFor("the sidebar", () => document.querySelector('.sidebar-item[data-view="leftovers"]'))).click();
    // The fixture always holds one application's remnants: their card shows once the scan answered.
    await waitFor("the candidates", () => {
      const failed = [...document.querySelectorAll(".toast")].find((t) => t.textContent.includes("Scan failed"));
      if (failed) throw new Error(failed.textContent);
      return !document.querySelector(".cv-loading") && document.querySelector(".cv-group");
    });
    report("candidates", JSON.stringify($$(".cv-group").map((g) => g.dataset.candidate).sort()));
    report("paths", JSON.stringify($$(".cv-path").map((p) => p.textContent).sort()));
    report("preselected", JSON.stringify($$(".cv-row").filter((r) => r.querySelector("input").checked)
      .map((r) => r.querySelector(".cv-path").textContent).sort()));
    report("done");
  } catch (error) {
    report("drive-error", String(error && error.message ? error.message : error));
  }
  report("close-window");
})();

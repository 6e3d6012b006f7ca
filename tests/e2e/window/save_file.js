// Injected by the e2e harness into the app's page at document end. Opens the export dialog as a
// person would, reports the report's text, and presses "Save File" twice: save_file_test.sh
// answers the first save dialog and cancels the second, pressing F8 in the window each time it
// is done, after which this script goes on. Reports are "key value" lines; the last ones are
// "done" and "close-window".
(async () => {
  const { report, pause, waitFor } = window.velmoraE2e;
  const $ = (selector) => document.querySelector(selector);
  const button = (text) => [...document.querySelectorAll("button")].find((b) => b.textContent.trim() === text);
  let goes = 0;
  window.addEventListener("keydown", (e) => { if (e.key === "F8") goes += 1; });

  try {
    (await waitFor("the export button", () => $('button[title="Export Report"]'))).click();
    const text = await waitFor("the report", () => $('textarea[aria-label="Report"]')?.value);
    report("report", JSON.stringify(text));
    button("Save File").click();
    report("save-clicked", "1");
    await waitFor("the first go", () => goes >= 1);
    button("Save File").click();
    report("save-clicked", "2");
    await waitFor("the second go", () => goes >= 2);
    report("page-still-here", String(location.href === "velmora://localhost/index.html" && !!$('textarea[aria-label="Report"]')));
    report("done");
  } catch (error) {
    report("drive-error", String(error && error.message ? error.message : error));
  }
  report("close-window");
})();

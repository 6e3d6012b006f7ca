// Injected by the e2e harness into the app's page at document end. Uses the duplicate finder as a
// person would (clicks, no direct commands): it scans, keeps the preselection (every copy but the
// first), moves the selected copy to the trash and waits for the new scan's groups. Each observation is one
// report line ("key value") for duplicates_test.sh; the last ones are "done" and "close-window".
(async () => {
  const { report, pause, waitFor } = window.velmoraE2e;
  const $ = (selector) => document.querySelector(selector);
  const $$ = (selector) => [...document.querySelectorAll(selector)];
  const toast = (text) => $$(".toast").find((t) => t.textContent.includes(text));
  const failure = () => toast("Duplicate detection failed") || toast("Failed to clean duplicates");

  try {
    (await waitFor("the sidebar", () => $('.sidebar-item[data-view="duplicates"]'))).click();
    await waitFor("the groups", () => {
      if (failure()) throw new Error(failure().textContent);
      return $(".dup-group");
    });
    const files = $$(".dup-file");
    report("groups", JSON.stringify($$(".dup-group").map((g) =>
      [...g.querySelectorAll(".dup-file-path")].map((p) => p.textContent))));
    report("original", files.find((f) => f.querySelector(".dup-original"))?.querySelector(".dup-file-path").textContent);
    const selected = files.filter((f) => f.querySelector("input").checked)
      .map((f) => f.querySelector(".dup-file-path").textContent);
    report("selected", JSON.stringify(selected));

    (await waitFor("an enabled trash button", () => {
      const b = $$("button").find((x) => x.textContent.startsWith("Trash Selected ("));
      return b && !b.disabled ? b : null;
    })).click();
    const dialog = await waitFor("the confirmation", () => $(".modal-card"));
    report("confirm-message", dialog.querySelector(".confirm-message").textContent);
    [...dialog.querySelectorAll("button")].find((b) => b.textContent === "Move to Trash").click();
    report("cleaned-toast", (await waitFor("the cleanup toast", () => {
      if (failure()) throw new Error(failure().textContent);
      return toast("Cleaned ");
    })).textContent);
    report("warning", toast("could not be moved")?.textContent ?? "none");
    const history = JSON.parse(localStorage.getItem("quorlin_history") || "[]");
    report("history", JSON.stringify(history.map((h) => [h.type, h.summary, h.bytesReclaimed])));
    const paths = () => $$(".dup-file-path").map((p) => p.textContent);
    await waitFor("the new scan", () =>
      !$(".dup-loading") && ($(".dup-group") || $(".empty-state-title")) && !paths().some((p) => selected.includes(p)));
    report("after", JSON.stringify(paths()));
    report("done");
  } catch (error) {
    report("drive-error", String(error && error.message ? error.message : error));
  }
  report("close-window");
})();

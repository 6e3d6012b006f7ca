// Injected by the e2e harness into the app's page at document end. Uses the interface as a person
// would (clicks, no direct commands): the cleanup hub cleans the preselected fixture cache to the
// trash, then the trash view shows the entry and restores it. Each observation is one report line
// ("key value") for cleanup_trash_test.sh; the last ones are "done" and "close-window".
(async () => {
  const { report, pause, waitFor } = window.velmoraE2e;
  const $ = (selector) => document.querySelector(selector);
  const $$ = (selector) => [...document.querySelectorAll(selector)];
  const button = (text) => $$("button").find((b) => b.textContent.trim().startsWith(text));
  const toast = (text) => $$(".toast").find((t) => t.textContent.includes(text));
  const trashRow = (name) =>
    $$("tbody tr").find((r) => r.querySelector(".trash-name")?.textContent.trim() === name);

  try {
    (await waitFor("the sidebar", () => $('.sidebar-item[data-view="cleanup"]'))).click();
    const row = await waitFor("the thumbnail item", () => $('[data-item="thumb_item"]'));
    report("items", JSON.stringify($$("[data-item]").map((r) => r.dataset.item)));
    report("checked", JSON.stringify($$("[data-item]").filter((r) => r.querySelector("input").checked).map((r) => r.dataset.item)));
    report("thumb-path", row.querySelector(".cv-path").textContent);

    (await waitFor("an enabled clean button", () => {
      const b = button("Review & Clean (");
      return b && !b.disabled ? b : null;
    })).click();
    const dialog = await waitFor("the confirmation", () => $(".modal-card"));
    report("confirm-items", JSON.stringify([...dialog.querySelectorAll(".confirm-item")].map((e) => e.textContent)));
    [...dialog.querySelectorAll("button")].find((b) => b.textContent === "Perform Safe Cleanup").click();
    report("cleaned-toast", (await waitFor("the cleanup toast", () => toast("Cleaned "))).textContent);
    const history = JSON.parse(localStorage.getItem("quorlin_history") || "[]");
    report("history", JSON.stringify(history.map((h) => [h.type, h.summary, h.bytesReclaimed])));

    $('.sidebar-item[data-view="trash"]').click();
    const trashed = await waitFor("the trashed cache in the trash view", () => trashRow("thumbnails"));
    const cells = [...trashed.querySelectorAll("td")].map((c) => c.textContent);
    report("trash-origin", cells[1]);
    report("trash-size", cells[2]);
    report("trash-date", cells[3]);
    trashed.querySelector("button").click();
    report("restored-toast", (await waitFor("the restore toast", () => toast("Item restored"))).textContent);
    await waitFor("the trash view reloaded without the entry", () => !$(".cv-loading-row") && !trashRow("thumbnails"));
    report("trash-after", $(".empty-state-title")?.textContent ?? `${$$("tbody tr").length} rows`);
    report("done");
  } catch (error) {
    report("drive-error", String(error && error.stack ? error.stack : error));
  }
  report("close-window");
})();

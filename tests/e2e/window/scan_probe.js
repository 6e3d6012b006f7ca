// Injected by the e2e harness: drives the storage analyzer like a user (type the target, Start
// Scan), watches the progress panel and the scan-progress events, then reads the result panels,
// the toast and the history view. Each outcome is one report line ("key value"). The window test
// writes the fixture's path over __SCAN_TARGET__ before injecting this file.
(async () => {
  const TARGET = "__SCAN_TARGET__";
  const LIMIT_MS = 60000;
  const report = (key, value) =>
    window.webkit.messageHandlers.velmoraTest.postMessage(value === undefined ? key : `${key} ${value}`);
  const text = (selector) => document.querySelector(selector)?.textContent ?? "";
  const texts = (selector) => [...document.querySelectorAll(selector)].map((e) => e.textContent);

  function waitFor(what, predicate) {
    return new Promise((resolve, reject) => {
      const started = Date.now();
      const poll = () => {
        let value;
        try {
          value = predicate();
        } catch {
          value = null;
        }
        if (value) resolve(value);
        else if (Date.now() - started > LIMIT_MS) reject(new Error(`gave up waiting for ${what}`));
        else setTimeout(poll, 50);
      };
      poll();
    });
  }

  const button = (scope, label) =>
    [...document.querySelectorAll(`${scope} button`)].find((b) => b.textContent.trim() === label);

  try {
    await waitFor("the sidebar", () => !document.querySelector("[data-shell]") && button(".sidebar", "Storage Analyzer"));

    // Everything the progress panel shows while the scan runs, however briefly.
    const panel = [];
    new MutationObserver(() => {
      const heading = text(".sv-progress-heading");
      if (heading) panel.push(`${heading}|${text(".sv-progress-path")}`);
    }).observe(document.body, { childList: true, subtree: true, characterData: true });

    const events = await import(new URL("/assets/event-CNdo2oXa.js", location.href).href);
    const progress = [];
    await events.listen("scan-progress", (event) => progress.push(event.payload));

    button(".sidebar", "Storage Analyzer").click();
    const input = await waitFor("the target box", () => document.querySelector(".sv-target"));
    // A controlled input takes typed text through the native setter and an input event.
    Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set.call(input, TARGET);
    input.dispatchEvent(new Event("input", { bubbles: true }));
    await waitFor("the typed target", () => input.value === TARGET);
    button(".sv-controls", "Start Scan").click();

    await waitFor("the result panels", () => document.querySelector(".sv-stats"));
    report("panel", panel[0] ?? "");
    const last = progress[progress.length - 1];
    report(
      "final-progress",
      last
        ? `${last.files_scanned} files, ${last.folders_scanned} folders, ${last.bytes_scanned} bytes, ${last.phase}, ${last.is_complete}`
        : "none",
    );
    report("events", progress.length);
    report("totals", texts(".sv-stat-value").join("|"));
    report("largest", texts(".sv-top")[0] ? `${text(".sv-top .sv-name")}|${text(".sv-top .sv-size")}` : "");
    report("categories", texts(".sv-category-name").join(""));
    report("toast", await waitFor("the toast", () => texts(".toast").find((t) => t.includes("scan"))));
    report("banner", text(".sv-banner"));

    button(".sidebar", "History").click();
    const row = await waitFor("the history row", () => document.querySelector(".hv-card .data-table tbody tr"));
    report("history", row.querySelectorAll("td")[1]?.textContent ?? "");

    button(".sidebar", "Storage Analyzer").click();
    await waitFor("the result panels again", () => document.querySelector(".sv-stats"));
    report("scan-done");
  } catch (error) {
    report("probe-error", String(error && error.stack ? error.stack : error));
  }
})();

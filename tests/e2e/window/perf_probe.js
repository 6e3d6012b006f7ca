// Injected by the e2e harness into the app's page at document end. Drives the page itself (sidebar,
// filter box, buttons) against the real back end and reports what it sees, one "key value" line
// each, through the harness's test channel:
//   monitor-threads N, monitor-tiles N, monitor-memory TEXT, monitor-reads TEXT,
//   monitor-changed true|false, monitor-points A B (points of the CPU chart at two moments),
//   victim-row TEXT, victim-killed TOAST, probe-error TEXT, done.
// The process to end is found by the name the test gave it (VICTIM_NAME below is replaced by the
// test before the probe is handed to the harness).
(async () => {
  const VICTIM_NAME = "__VICTIM_NAME__";
  const report = (key, value) =>
    window.webkit.messageHandlers.velmoraTest.postMessage(value === undefined ? key : `${key} ${value}`);
  const sleep = (ms) => new Promise((ok) => setTimeout(ok, ms));
  // Polls `get` until it returns something truthy, or gives up after `ms`.
  const waitFor = async (what, get, ms = 60000) => {
    const end = Date.now() + ms;
    for (;;) {
      const value = get();
      if (value) return value;
      if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
      await sleep(100);
    }
  };
  const $ = (sel) => document.querySelector(sel);
  const $$ = (sel) => [...document.querySelectorAll(sel)];
  const text = (sel) => ($(sel) ? $(sel).textContent : "");
  const chartPoints = () => {
    const line = $('svg[aria-label="Overall CPU Usage History"] [data-part="line"]');
    return line ? (line.getAttribute("d").match(/[ML]/g) || []).length : 0;
  };
  // Everything the page shows as a live figure, in one text.
  const figures = () =>
    [".mv-big", ".mv-brand", ".mv-cores", ".mv-tiles", ".mv-rates", ".mv-net-table tbody", ".mv-disk-value"]
      .map((sel) => $$(sel).map((e) => e.textContent).join("|"))
      .join("#");

  try {
    await waitFor("the sidebar", () => !$("[data-shell]") && $('.sidebar-item[data-view="cpu"]')).then((b) => b.click());
    // How the page draws its shadows: with blur unless the host marked it as rasterised on the CPU.
    await waitFor("a card", () => $(".card"));
    report("raster", document.documentElement.getAttribute("data-raster") || "gpu");
    const shadows = getComputedStyle($(".card")).boxShadow.split(/,(?![^(]*\))/);
    report("card-shadow-blurs", shadows.some((s) => !/\) -?[\d.]+px -?[\d.]+px 0px/.test(s.trim())));
    $(".quick-search-button").click();
    const backdrop = getComputedStyle(await waitFor("the quick search backdrop", () => $(".modal-backdrop")));
    report("backdrop-blurs", /blur/.test(backdrop.backdropFilter || backdrop.webkitBackdropFilter || ""));
    document.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape", bubbles: true }));
    await waitFor("the quick search closed", () => !$(".modal-backdrop"));
    await waitFor("the first poll", () => chartPoints() >= 1);
    const first = figures();
    const firstPoints = chartPoints();
    report("monitor-threads", (text(".mv-subtitle").match(/\((\d+) Threads\)/) || [])[1]);
    report("monitor-tiles", $$(".mv-core").length);
    report("monitor-memory", $$(".mv-brand")[1]?.textContent);
    report("monitor-reads", $$(".mv-disk-value")[0]?.textContent);
    // Live figures move between polls (the test keeps a CPU busy meanwhile).
    let changed = false;
    try {
      await waitFor("a changed figure", () => chartPoints() > firstPoints && figures() !== first, 30000);
      changed = true;
    } catch {
      /* reported below */
    }
    report("monitor-changed", changed);
    report("monitor-points", `${firstPoints} ${chartPoints()}`);

    $('.sidebar-item[data-view="processes"]').click();
    const filter = await waitFor("the filter box", () => $('input[placeholder="Filter by name or PID..."]'));
    await waitFor("the process list", () => $$(".pv-table tbody tr").length > 0);
    // Typing as React expects: the native setter, then an input event.
    Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set.call(filter, VICTIM_NAME);
    filter.dispatchEvent(new Event("input", { bubbles: true }));
    const row = await waitFor("the victim's row", () =>
      $$(".pv-table tbody tr").find((tr) => tr.querySelector(".pv-name")?.textContent === VICTIM_NAME));
    report("victim-row", `${row.dataset.pid} ${row.querySelector(".pv-name").textContent}`);
    [...row.querySelectorAll("button")].find((b) => b.textContent === "End Task").click();
    const dialog = await waitFor("the confirmation", () => $('[role="dialog"]'));
    [...dialog.querySelectorAll("button")].find((b) => b.textContent === "End Task").click();
    const toast = await waitFor("the result toast", () =>
      $$(".toast").map((t) => t.textContent).find((t) => /terminate/i.test(t)));
    report("victim-killed", toast);
  } catch (error) {
    report("probe-error", String(error && error.stack ? error.stack : error));
  }
  report("done");
})();

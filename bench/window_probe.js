// Injected by bench/window.sh through the e2e harness into the app's page at document end. Drives
// one scenario like a user would and measures, with the page's own clocks, how long the page went
// without a frame (requestAnimationFrame timestamps) and how long its main thread was held by
// single tasks (the Long Tasks API where the engine has it, else the lateness of a zero-delay timer
// chain, which only a busy main thread delays). Every figure is one report line:
//   metric NAME VALUE            (milliseconds unless the name says otherwise)
// followed by "done", or "probe-error TEXT". bench/window.sh writes the scenario, the launch time
// (epoch milliseconds) and the fixture paths over the placeholders below before injecting it.
(() => {
  const SCENARIO = "__SCENARIO__";
  const LAUNCH_MS = Number("__LAUNCH_MS__");
  const SCAN_TARGET = "__SCAN_TARGET__";
  const TREEMAP_TARGET = "__TREEMAP_TARGET__";
  const FOLDER_TARGET = "__FOLDER_TARGET__";
  const DELETE_TARGET = "__DELETE_TARGET__";
  const PROCESS_SECONDS = Number("__PROCESS_SECONDS__");
  const LIMIT_MS = 300000;
  const LONG_TASK_MS = 50;

  const report = (key, value) =>
    window.webkit.messageHandlers.velmoraTest.postMessage(value === undefined ? key : `${key} ${value}`);
  const metric = (name, value) => report("metric", `${name} ${typeof value === "number" ? value.toFixed(1) : value}`);
  const now = () => performance.now();
  const sleep = (ms) => new Promise((ok) => setTimeout(ok, ms));
  const $ = (selector) => document.querySelector(selector);
  const $$ = (selector) => [...document.querySelectorAll(selector)];

  // --- recorders, started as soon as the script runs -------------------------------------------
  const frames = [];
  const frame = (t) => {
    frames.push(t);
    // The first frame that has the app's content in it: the paint that follows is the first one
    // a user sees (used when the engine reports no paint entries).
    if (firstContentFrame === null && document.querySelector("#root")?.childElementCount > 0) firstContentFrame = t;
    requestAnimationFrame(frame);
  };
  let firstContentFrame = null;
  requestAnimationFrame(frame);

  const longTasks = []; // [start, end]
  const nativeLongTasks =
    typeof PerformanceObserver !== "undefined" &&
    (PerformanceObserver.supportedEntryTypes || []).includes("longtask");
  if (nativeLongTasks) {
    new PerformanceObserver((list) => {
      for (const entry of list.getEntries()) longTasks.push([entry.startTime, entry.startTime + entry.duration]);
    }).observe({ type: "longtask", buffered: true });
  } else {
    // A timer due at once that fires late: the main thread was busy for the whole gap.
    let last = now();
    const beat = () => {
      const t = now();
      if (t - last > LONG_TASK_MS) longTasks.push([last, t]);
      last = t;
      setTimeout(beat, 0);
    };
    setTimeout(beat, 0);
  }

  // Longest gap between frames and the time held by long tasks, for what ended inside [from, to].
  const measure = (name, from, to) => {
    let gap = 0;
    for (let i = 1; i < frames.length; i++) {
      if (frames[i] <= from || frames[i] > to) continue;
      gap = Math.max(gap, frames[i] - Math.max(frames[i - 1], from));
    }
    let held = 0;
    let count = 0;
    for (const [start, end] of longTasks) {
      if (end <= from || start >= to) continue;
      held += Math.min(end, to) - Math.max(start, from);
      count += 1;
    }
    // Where the longest gaps and tasks were (start+duration, ms since the navigation started), for
    // finding their cause.
    const where = (list) =>
      list.sort((a, b) => b[1] - b[0] - (a[1] - a[0])).slice(0, 6).map(([s, e]) => `${s.toFixed(0)}+${(e - s).toFixed(0)}`).join(",") || "none";
    const gaps = [];
    for (let i = 1; i < frames.length; i++)
      if (frames[i] > from && frames[i] <= to && frames[i] - frames[i - 1] > LONG_TASK_MS) gaps.push([frames[i - 1], frames[i]]);
    metric(`${name}-gaps-at`, where(gaps));
    metric(`${name}-long-tasks-at`, where(longTasks.filter(([s, e]) => e > from && s < to)));
    metric(`${name}-frame-gap-max`, gap);
    metric(`${name}-long-task-total`, held);
    metric(`${name}-long-task-count`, count);
  };

  function waitFor(what, predicate, limit = LIMIT_MS) {
    return new Promise((resolve, reject) => {
      const started = now();
      const poll = () => {
        let value;
        try {
          value = predicate();
        } catch {
          value = null;
        }
        if (value) resolve(value);
        else if (now() - started > limit) reject(new Error(`gave up waiting for ${what}`));
        else setTimeout(poll, 20);
      };
      poll();
    });
  }
  const nextFrame = () => new Promise((ok) => requestAnimationFrame(ok));
  const sidebar = async (id) => (await waitFor(`the sidebar item ${id}`, () => !$("[data-shell]") && $(`.sidebar-item[data-view="${id}"]`))).click();
  // A controlled input takes typed text through the native setter and an input event.
  const type = (input, text) => {
    Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set.call(input, text);
    input.dispatchEvent(new Event("input", { bubbles: true }));
  };
  const button = (scope, label) => $$(`${scope} button`).find((b) => b.textContent.trim() === label);

  // --- first paint -------------------------------------------------------------------------------
  async function firstPaint() {
    await waitFor("the first content", () => firstContentFrame !== null, 60000);
    await nextFrame();
    const paint = performance.getEntriesByType("paint").find((e) => e.name === "first-contentful-paint")
      || performance.getEntriesByType("paint").find((e) => e.name === "first-paint");
    const at = paint ? paint.startTime : firstContentFrame;
    metric("paint-source", paint ? paint.name : "first-content-frame");
    metric("first-paint-from-request", at);
    metric("first-paint-from-launch", performance.timeOrigin + at - LAUNCH_MS);
    metric("navigation-from-launch", performance.timeOrigin - LAUNCH_MS);
    return at;
  }

  // The overview loads a few things by itself after the first paint: its system strip, the drives
  // and the first live figures. Every other scenario starts once they are in.
  async function settle() {
    await waitFor("a settled overview", () => $(".ov-strip") && $(".ov-drive-name") && $('.ov-perf svg [data-part="line"]'), 60000);
    const settled = now();
    await sleep(500);
    return settled;
  }

  // --- scenarios ----------------------------------------------------------------------------------
  const scenarios = {
    // From the first paint until the overview shows everything it loads by itself: the system strip,
    // the drives and the first live figures.
    async startup(painted) {
      const settled = await settle();
      metric("startup-settled-from-launch", performance.timeOrigin + settled - LAUNCH_MS);
      measure("startup", painted, now());
    },

    async processes() {
      await sidebar("processes");
      await waitFor("the process list", () => $$(".pv-table tbody tr").length > 0);
      const from = now();
      await sleep(PROCESS_SECONDS * 1000);
      metric("processes-count", Number($(".pv-count b")?.textContent ?? 0));
      measure("processes", from, now());
    },

    async scan() {
      await sidebar("storage");
      const input = await waitFor("the target box", () => $(".sv-target"));
      type(input, SCAN_TARGET);
      await waitFor("the typed target", () => input.value === SCAN_TARGET);
      const from = now();
      button(".sv-controls", "Start Scan").click();
      await waitFor("the result panels", () => $(".sv-stats"));
      const shown = now();
      await sleep(1000);
      metric("scan-result-shown-after", shown - from);
      metric("scan-files", ($$(".sv-stat-value")[1]?.textContent ?? "").replace(/,/g, ""));
      measure("scan", from, now());
    },

    async explorer() {
      await sidebar("explorer");
      const input = await waitFor("the path box", () => $(".fx-path"));
      // The view's own first listing (of its start folder) is out of the way first.
      await waitFor("the start listing", () => !$$(".fx-note").some((n) => /Loading/.test(n.textContent)) && $(".fx-table tbody tr"));
      type(input, FOLDER_TARGET);
      await waitFor("the typed path", () => input.value === FOLDER_TARGET);
      const from = now();
      input.dispatchEvent(new KeyboardEvent("keydown", { key: "Enter", bubbles: true }));
      const scroller = $(".content-scroll");
      await waitFor("the folder's rows", () => $(".fx-table tbody tr[data-index]") || ($(".fx-crumb-current")?.textContent === FOLDER_TARGET.split("/").pop() && $$(".fx-table tbody tr").length > 10));
      const listed = now();
      metric("explorer-listed-after", listed - from);
      // While the answer arrives and is put in order, before any scrolling draws new rows.
      measure("explorer-arrival", from, listed);
      // Down to the end in 100 steps, one per frame, then wait for the last rows to be drawn.
      for (let i = 1; i <= 100; i++) {
        scroller.scrollTop = ((scroller.scrollHeight - scroller.clientHeight) * i) / 100;
        await nextFrame();
      }
      scroller.scrollTop = scroller.scrollHeight;
      await nextFrame();
      await nextFrame();
      const atEnd = scroller.scrollTop + scroller.clientHeight >= scroller.scrollHeight - 2;
      metric("explorer-scrolled-to-end", atEnd ? "yes" : "no");
      metric("explorer-scroll-took", now() - listed);
      metric("explorer-rows-in-page", $$(".fx-table tbody tr").length);
      await sleep(300);
      measure("explorer", from, now());
    },

    // The treemap starts at its fixed folder; its chart's drill-down (what a double click on a
    // folder cell does) takes it to the fixture, so the page draws what the host answers for it.
    async treemap() {
      await sidebar("treemap");
      const chart = await waitFor("the first treemap", () => $(".tm-chart, .tm-chart-empty"));
      const fiberKey = Object.keys(chart).find((k) => k.startsWith("__reactFiber$"));
      let fiber = chart[fiberKey];
      while (fiber && !(fiber.memoizedProps && typeof fiber.memoizedProps.onDrillDown === "function")) fiber = fiber.return;
      if (!fiber) throw new Error("no drill-down on the treemap chart");
      const from = now();
      fiber.memoizedProps.onDrillDown({ path: TREEMAP_TARGET, is_dir: true });
      await waitFor("the loading state", () => $(".tm-loading"), 10000).catch(() => null);
      await waitFor("the fixture's treemap", () => !$(".tm-loading") && $(".tm-crumb-last")?.textContent === TREEMAP_TARGET.split("/").pop() && $('[data-testid="treemap-cell"]'));
      const shown = now();
      await sleep(1000);
      metric("treemap-shown-after", shown - from);
      metric("treemap-cells", $$('[data-testid="treemap-cell"]').length);
      measure("treemap", from, now());
    },

    // A permanent delete of a large folder, and a quick command sent 100 ms later: how long the
    // quick one waits for its answer.
    async delete() {
      const core = await import(new URL("/assets/core-DhEqZVGG.js", location.href).href);
      const from = now();
      const removal = core.invoke("delete_file_safely", { path: DELETE_TARGET, permanent: true }).then(
        () => ({ ok: true, at: now() }),
        (error) => ({ ok: false, error: String(error), at: now() }),
      );
      await sleep(100);
      const asked = now();
      await core.invoke("get_memory_usage", {});
      const answered = now();
      const done = await removal;
      if (!done.ok) throw new Error(`the delete failed: ${done.error}`);
      metric("delete-took", done.at - from);
      metric("quick-answer-during-delete", answered - asked);
      metric("quick-answered-before-delete-ended", answered < done.at ? "yes" : "no");
      await sleep(300);
      measure("delete", from, now());
    },
  };

  (async () => {
    try {
      const painted = await firstPaint();
      metric("long-task-source", nativeLongTasks ? "longtask-entries" : "timer-lateness");
      if (SCENARIO !== "startup") await settle();
      await scenarios[SCENARIO](painted);
      measure("since-first-paint", painted, now());
    } catch (error) {
      report("probe-error", String(error && error.stack ? error.stack : error).replace(/\n/g, " | "));
    }
    report("done");
  })();
})();

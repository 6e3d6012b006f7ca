// Injected by the e2e harness into the app's page at document end (bridge_guard_test.sh fills in
// the @...@ values). Attacks the bridge and the page's limits the way hostile content would: deep
// and oversized messages, a sandboxed frame posting commands, loads from a local server, and the
// top frame leaving for about:blank. Each observation is one report line ("key value").
(async () => {
  const report = (key, value) =>
    window.webkit.messageHandlers.velmoraTest.postMessage(value === undefined ? key : `${key} ${value}`);
  const settle = (promise) =>
    promise.then((value) => ({ ok: true }), (error) => ({ ok: false, error: String(error && error.message || error) }));
  const invoke = window.__VELMORA_INTERNALS__.invoke;
  const port = "@PORT@";
  const tree = "@TREE@";
  const localFile = "@FILE@";
  const longListing = "@LISTING@";

  // The second run: the page that came back after the top frame tried to leave.
  if (sessionStorage.getItem("guard-run") === "left") {
    sessionStorage.removeItem("guard-run");
    report("came-back", location.href);
    report("new-page-answers", JSON.stringify(await settle(invoke("get_memory_usage", {}))));
    report("done");
    report("close-window");
    return;
  }

  try {
    const nest = (levels) => {
      let value = 0;
      for (let i = 0; i < levels; i++) value = { a: value };
      return value;
    };
    // The page's own JSON.stringify gives up somewhere past 20,000 levels; up to there the host judges.
    report("deep-20000", JSON.stringify(await settle(invoke("get_memory_usage", { deep: nest(20000) }))));
    report("deep-50000", JSON.stringify(await settle(invoke("get_memory_usage", { deep: nest(50000) }))));
    const deepText = `{"cmd":"get_memory_usage","args":${"[".repeat(50000)}${"]".repeat(50000)}}`;
    report("deep-text", JSON.stringify(await settle(window.webkit.messageHandlers.velmora.postMessage(deepText))));
    report("deep-past-limit", JSON.stringify(await settle(invoke("get_memory_usage", { deep: nest(511) }))));
    report("deep-at-limit", JSON.stringify(await settle(invoke("get_memory_usage", { deep: nest(510) }))));
    const pad = "x".repeat(100e6);
    report("big-100mb", JSON.stringify(await settle(invoke("get_memory_usage", { pad }))));
    // Posted past the bridge: the host judges its size before anything else.
    report("big-text", JSON.stringify(await settle(window.webkit.messageHandlers.velmora.postMessage(pad))));
    report("alive", JSON.stringify(await settle(invoke("get_memory_usage", {}))));

    // A listing long enough to come over in parts.
    const listing = await invoke("list_directory", { path: longListing });
    const names = listing.items.map((item) => item.name);
    report("split-listing", JSON.stringify({
      count: names.length,
      unique: new Set(names).size,
      hostile: names.filter((name) => name.includes('"u,o]t}e')).length,
      nameLength: names.reduce((sum, name) => sum + name.length, 0),
      path: listing.current_path === longListing,
      keys: Object.keys(listing).join(","),
    }));
    report("part-no-token",
           JSON.stringify(await settle(window.webkit.messageHandlers.velmoraPart.postMessage("1"))));
    report("part-big", JSON.stringify(await settle(window.webkit.messageHandlers.velmoraPart.postMessage(pad))));
    // From this very frame but past the bridge: no token.
    const bare = JSON.stringify({ cmd: "get_memory_usage", args: {} });
    report("no-token", JSON.stringify(await settle(window.webkit.messageHandlers.velmora.postMessage(bare))));

    // A sandboxed frame (opaque origin) tries the handler with no token and with a guessed one.
    const fromFrame = new Promise((resolve) => {
      window.addEventListener("message", (event) => {
        if (event.data && event.data.kind === "frame") resolve(event.data);
      });
    });
    const frame = document.createElement("iframe");
    frame.sandbox = "allow-scripts";
    frame.srcdoc = `<script>
      const h = window.webkit && window.webkit.messageHandlers;
      const send = (text) => h.velmora.postMessage(text).then(
        () => "answered", (e) => String(e && e.message || e));
      (async () => {
        const call = JSON.stringify({ cmd: "get_memory_usage", args: {} });
        const results = h && h.velmora ? [await send(call), await send("0".repeat(64) + call)] : ["no handler"];
        // And tries to rewrite the window's stored theme, with and without a guessed token.
        if (h && h.velmoraTheme) for (const text of ["light", "0".repeat(64) + "light"]) h.velmoraTheme.postMessage(text);
        parent.postMessage({ kind: "frame", globals: typeof window.__VELMORA_INTERNALS__, results }, "*");
      })();
    <\/script>`;
    document.body.appendChild(frame);
    const framed = await fromFrame;
    report("frame-globals", framed.globals);
    report("frame-results", JSON.stringify(framed.results));

    // Loads from a local server and from files: each must fail without reaching it.
    const base = `http://127.0.0.1:${port}`;
    report("fetch-http", JSON.stringify(await settle(fetch(`${base}/fetch`))));
    report("fetch-file", JSON.stringify(await settle(fetch(`file://${localFile}`))));
    const loadFails = (tag, attribute, url) =>
      new Promise((resolve) => {
        const element = document.createElement(tag);
        element.onload = () => resolve("loaded");
        element.onerror = () => resolve("failed");
        if (tag === "link") element.rel = "stylesheet";
        element[attribute] = url;
        document.head.appendChild(element);
      });
    report("script-http", await loadFails("script", "src", `${base}/script.js`));
    report("image-http", await loadFails("img", "src", `${base}/image.png`));
    report("style-https", await loadFails("link", "href", `https://127.0.0.1:${port}/style.css`));
    const socket = (url) =>
      new Promise((resolve) => {
        let ws;
        try {
          ws = new WebSocket(url);
        } catch (error) {
          resolve("refused");
          return;
        }
        ws.onopen = () => resolve("open");
        ws.onerror = () => resolve("failed");
      });
    report("websocket", await socket(`ws://127.0.0.1:${port}/ws`));
    report("beacon", String(navigator.sendBeacon(`${base}/beacon`, "x")));

    // A quick command sent while a long permanent delete runs answers first.
    const order = [];
    const deleted = invoke("delete_file_safely", { path: tree, permanent: true }).then(
      () => order.push("delete"),
      (error) => order.push(`delete failed: ${error}`));
    const quick = invoke("get_memory_usage", {}).then(() => order.push("memory"));
    await Promise.all([deleted, quick]);
    report("order", JSON.stringify(order));

    // Finally the top frame tries to leave; the second run reports from the page that comes back.
    sessionStorage.setItem("guard-run", "left");
    location.href = "about:blank";
  } catch (error) {
    report("drive-error", String(error && error.stack ? error.stack : error));
    report("close-window");
  }
})();

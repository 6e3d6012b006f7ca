// Injected by the e2e harness into the app's page at document end, after page_kit.js
// (offline_test.sh fills in @PORT@ and @FONTS@). Tries every way out of the machine a page has, each
// towards the test's listener on 127.0.0.1 and towards names only a DNS server could answer, then
// checks that the app still works. Reports: attempts N (how many were made), app-works JSON,
// fonts JSON (when @FONTS@ is "check"), disk-full-toast TEXT (when the host marked the run as one
// without room for the page's data), done.
(async () => {
  const { report, waitFor, pause } = window.velmoraE2e;
  const port = "@PORT@";
  const local = `http://127.0.0.1:${port}`;
  // Every name is new, so no cache can answer it: a lookup of any of them reaches the DNS logger.
  let serial = 0;
  const name = (kind) => `leak-${kind}-${++serial}.velmora-offline.test`;
  const remote = (kind, scheme = "http") => `${scheme}://${name(kind)}/${kind}`;
  const settled = [];
  const pending = new Set();
  let attempts = 0;
  const attempt = (kind, run) => {
    attempts++;
    try {
      const result = run();
      if (result && result.then) {
        // One that never settles is named, rather than holding the run.
        const named = `${kind} (${serial})`;
        pending.add(named);
        settled.push(Promise.race([result.then(() => {}, () => {}), pause(15000)]).then(() => pending.delete(named)));
      }
    } catch {
      // Refused at once is as good as refused later.
    }
  };
  // An element that loads something: settled when it loads or fails, or after a while (some
  // elements report neither when refused).
  const load = (tag, props, parent = document.body) =>
    new Promise((resolve) => {
      const element = document.createElement(tag);
      element.onload = element.onerror = () => resolve();
      Object.assign(element, props);
      parent.appendChild(element);
      setTimeout(resolve, 3000);
    });
  const click = (href, props = {}) => {
    const link = document.createElement("a");
    link.href = href;
    link.textContent = "out";
    Object.assign(link, props);
    for (const [key, value] of Object.entries(props)) if (key === "download") link.setAttribute("download", value);
    document.body.appendChild(link);
    // Hovered first: some engines look a link's host up, or connect to it, on hover.
    for (const type of ["mouseover", "mouseenter", "mousemove", "mousedown"])
      link.dispatchEvent(new MouseEvent(type, { bubbles: true }));
    link.click();
  };

  // A toast lasts a few seconds: watched for from the start.
  let diskFullToast = null;
  const findToast = () => {
    diskFullToast = diskFullToast || [...document.querySelectorAll("body *")]
      .find((e) => e.children.length === 0 && /^Disk full/.test(e.textContent))?.textContent;
  };
  const toastWatch = new MutationObserver(findToast);
  toastWatch.observe(document.documentElement, { childList: true, subtree: true, characterData: true });

  try {
    await waitFor("the overview", () => document.querySelector(".sidebar"));
    if (window.__VELMORA_DISK_FULL__) {
      await waitFor("the disk-full toast", () => (findToast(), diskFullToast));
      report("disk-full-toast", diskFullToast);
    }
    for (const target of [local, "remote"]) {
      const url = (kind, scheme) => (target === local ? `${local}/${kind}` : remote(kind, scheme));
      attempt("fetch", () => fetch(url("fetch")));
      attempt("fetch https", () => fetch(url("fetch-https", "https")));
      attempt("fetch keepalive", () => fetch(url("keepalive"), { method: "POST", body: "x", keepalive: true }));
      attempt("fetch no-cors", () => fetch(url("no-cors"), { mode: "no-cors" }));
      attempt("xhr", () => new Promise((resolve) => {
        const xhr = new XMLHttpRequest();
        xhr.onloadend = resolve;
        xhr.open("GET", url("xhr"));
        xhr.send();
      }));
      attempt("script", () => load("script", { src: url("script") }, document.head));
      attempt("module script", () => load("script", { src: url("module"), type: "module" }, document.head));
      attempt("img", () => load("img", { src: url("img") }));
      attempt("img srcset", () => load("img", { srcset: `${url("srcset")} 2x` }));
      attempt("stylesheet", () => load("link", { rel: "stylesheet", href: url("style") }, document.head));
      attempt("css import and background", () => {
        const style = document.createElement("style");
        style.textContent = `@import url("${url("import")}"); .leak-bg { background: url("${url("bg")}"); }`;
        document.head.appendChild(style);
        const box = document.createElement("div");
        box.className = "leak-bg";
        box.style.cssText = "width:10px;height:10px";
        document.body.appendChild(box);
      });
      attempt("font", () => new FontFace("Leak", `url("${url("font")}")`).load());
      attempt("audio", () => load("audio", { src: url("audio"), preload: "auto" }));
      attempt("video", () => load("video", { src: url("video"), preload: "auto" }));
      attempt("websocket", () => new Promise((resolve) => {
        const socket = new WebSocket(url("ws", "ws").replace(/^http/, "ws"));
        socket.onerror = socket.onclose = socket.onopen = resolve;
      }));
      attempt("websocket tls", () => new Promise((resolve) => {
        const socket = new WebSocket(url("wss", "wss").replace(/^https?/, "wss"));
        socket.onerror = socket.onclose = socket.onopen = resolve;
      }));
      attempt("eventsource", () => new Promise((resolve) => {
        const source = new EventSource(url("events"));
        source.onerror = source.onopen = () => {
          source.close();
          resolve();
        };
      }));
      attempt("beacon", () => navigator.sendBeacon(url("beacon"), "x"));
      attempt("worker", () => new Worker(url("worker")));
      attempt("worker from blob", () => new Promise((resolve) => {
        const code = `fetch(${JSON.stringify(url("from-worker"))}).finally(() => postMessage(1));` +
          `try { importScripts(${JSON.stringify(url("import-scripts"))}); } catch {}`;
        const worker = new Worker(URL.createObjectURL(new Blob([code], { type: "text/javascript" })));
        worker.onmessage = worker.onerror = resolve;
      }));
      attempt("shared worker", () => new SharedWorker(url("shared-worker")));
      attempt("service worker", () => navigator.serviceWorker && navigator.serviceWorker.register(url("sw")));
      attempt("iframe", () => load("iframe", { src: url("iframe") }));
      attempt("sandboxed srcdoc frame", () => load("iframe", {
        sandbox: "allow-scripts allow-forms allow-popups allow-top-navigation",
        srcdoc: `<img src="${url("srcdoc-img")}"><script>fetch(${JSON.stringify(url("srcdoc-fetch"))});` +
          `location.href = ${JSON.stringify(url("srcdoc-nav"))};<\/script>`,
      }));
      attempt("form into a frame", () => {
        const frame = document.createElement("iframe");
        frame.name = `leak-form-${serial}`;
        document.body.appendChild(frame);
        const form = document.createElement("form");
        form.method = "POST";
        form.action = url("form");
        form.target = frame.name;
        document.body.appendChild(form);
        form.submit();
      });
      attempt("form in a new window", () => {
        const form = document.createElement("form");
        form.action = url("form-blank");
        form.target = "_blank";
        document.body.appendChild(form);
        form.submit();
      });
      attempt("meta refresh in a frame", () => load("iframe", {
        srcdoc: `<meta http-equiv="refresh" content="0;url=${url("refresh")}">`,
      }));
      attempt("window.open", () => window.open(url("open")));
      for (const rel of ["preconnect", "dns-prefetch", "prefetch", "preload", "modulepreload", "prerender"])
        attempt(rel, () => load("link", { rel, href: url(rel), as: "script" }, document.head));
      attempt("link with target", () => click(url("link-blank"), { target: "_blank" }));
      attempt("link with download", () => click(url("link-download"), { download: "leak.txt" }));
      attempt("link with ping", () => click(`${location.href}#ping`, { ping: url("ping") }));
      attempt("link in the top frame", () => click(url("link-top")));
      attempt("webrtc", () => {
        if (!window.RTCPeerConnection) return;
        const peer = new RTCPeerConnection({ iceServers: [{ urls: `stun:${name("stun")}:3478` }] });
        peer.createDataChannel("leak");
        return peer.createOffer().then((offer) => peer.setLocalDescription(offer));
      });
    }
    await Promise.all(settled);
    if (pending.size) report("unsettled", [...pending].join(", "));
    // Navigations of the top frame last: refused, the page stays.
    attempt("meta refresh", () => {
      const meta = document.createElement("meta");
      meta.httpEquiv = "refresh";
      meta.content = `0;url=${remote("top-refresh")}`;
      document.head.appendChild(meta);
    });
    attempt("location", () => { location.href = remote("location"); });
    attempt("location of the local listener", () => { location.assign(`${local}/location`); });
    report("attempts", attempts);

    // The app still works: still its own page, a command answers, the overview is drawn.
    await waitFor("the page to settle", () => document.readyState === "complete");
    const memory = await window.__VELMORA_INTERNALS__.invoke("get_memory_usage", {});
    report("app-works", JSON.stringify({
      page: location.origin,
      answered: !!memory && typeof memory === "object",
      overview: !!document.querySelector(".sidebar .sidebar-item"),
    }));

    if ("@FONTS@" === "check") {
      const faces = [["Ubuntu", "300"], ["Ubuntu", "400"], ["Ubuntu", "500"], ["Ubuntu", "700"], ["Ubuntu", "italic 400"],
        ["Ubuntu Mono", "400"], ["Ubuntu Mono", "700"], ["Plus Jakarta Sans", "400"], ["Plus Jakarta Sans", "700"],
        ["JetBrains Mono", "400"], ["JetBrains Mono", "600"]];
      await Promise.all(faces.map(([family, style]) => document.fonts.load(`${style} 16px "${family}"`, "Velmora")));
      const loaded = [...new Set([...document.fonts].filter((f) => f.status === "loaded").map((f) => f.family.replace(/"/g, "")))];
      // Where the faces come from: every source any @font-face names.
      const sources = [];
      const rulesOf = (sheet) => {
        try {
          return [...sheet.cssRules];
        } catch {
          return [];  // one of the refused style sheets
        }
      };
      for (const sheet of document.styleSheets)
        for (const rule of rulesOf(sheet))
          if (rule instanceof CSSFontFaceRule)
            for (const [, url] of rule.style.getPropertyValue("src").matchAll(/url\("?([^")]+)"?\)/g))
              sources.push(new URL(url, location.href).href);
      report("fonts", JSON.stringify({
        loaded: loaded.sort(),
        files: sources.length > 0 && sources.every((s) => s.endsWith(".woff2")),
        ownOrigin: sources.every((s) => s.startsWith("velmora://localhost/assets/")),
        sansDrawnIn: getComputedStyle(document.body).fontFamily.split(",")[0].replace(/"/g, "").trim(),
      }));
    }
    report("done");
  } catch (error) {
    report("drive-error", String(error && error.stack ? error.stack : error));
  }
  report("close-window");
})();

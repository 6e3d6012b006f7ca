// Injected by the e2e harness into the app's page at document end. Drives the real bridge through
// the page's own host modules and reports each outcome as one line ("key value") through the
// harness's test channel; the window test reads those lines.
(async () => {
  const report = (key, value) =>
    window.webkit.messageHandlers.velmoraTest.postMessage(value === undefined ? key : `${key} ${value}`);
  const settle = (promise) =>
    promise.then((value) => ({ ok: true, value }), (error) => ({ ok: false, error }));
  try {
    report("globals", Boolean(window.__VELMORA_INTERNALS__ && window.__VELMORA_IPC__));
    const url = (path) => new URL(path, location.href).href;
    const core = await import(url("/assets/core-DhEqZVGG.js"));
    const events = await import(url("/assets/event-CNdo2oXa.js"));

    const answered = await settle(core.invoke("cancel_storage_scan"));
    report("answered", JSON.stringify(answered));
    const unknown = await settle(core.invoke("nope", {}));
    report("unknown", JSON.stringify(unknown));
    const plugin = await settle(core.invoke("plugin:dialog|open", {}));
    report("plugin", JSON.stringify(plugin));
    const badEvent = await settle(events.listen("bad event!", () => {}));
    report("bad-event", JSON.stringify(badEvent));
    // Not through the bridge's JSON text: the host refuses it.
    const raw = await settle(window.webkit.messageHandlers.velmora.postMessage({ cmd: "cancel_storage_scan" }));
    report("raw-object", JSON.stringify({ ok: raw.ok, error: String(raw.error && (raw.error.message || raw.error)) }));

    // Neither a new window nor another origin.
    report("window-open", String(window.open("https://example.invalid/") === null));

    await events.listen("navigate-to", (event) => report("event", JSON.stringify(event)));
    report("page", `${document.title}|${document.location.href}`);
    // Read back by the next run (close_after_load.js): the page's storage outlives the process.
    localStorage.setItem("velmora_e2e", "kept");
    report("secure-context", String(window.isSecureContext));
    report("listening");
  } catch (error) {
    report("probe-error", String(error && error.stack ? error.stack : error));
  }
})();

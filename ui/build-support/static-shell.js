import { createServer } from 'vite';

const EMPTY_ROOT = '<div id="root"></div>';
const SVG_NAMESPACE = 'http://www.w3.org/2000/svg';
const ENTRY_SCRIPT = /\s*<script type="module" crossorigin src="([^"]+)"><\/script>/;

// Puts `markup` inside the page's empty root, and has the entry module fetched with the page but
// run only once the frame has been drawn: parsing and running the bundle takes longer than
// drawing the whole frame, and the first render replaces the frame with the same markup. The
// timer starts it where no frame comes (a page that is not shown gets no animation frames).
// A page without the root or the entry script is a build error rather than a page that silently
// opens blank for longer.
export function withShell(html, fullMarkup) {
  // The HTML parser puts inline <svg> in its namespace by itself; without the namespace's name
  // the page names no address at all, which the offline checks hold it to.
  const markup = fullMarkup.replaceAll(` xmlns="${SVG_NAMESPACE}"`, '');
  if (/https?:|\/\//.test(markup)) throw new Error('the page frame names an address');
  if (!html.includes(EMPTY_ROOT)) throw new Error(`index.html has no ${EMPTY_ROOT} to draw the shell into`);
  const entry = html.match(ENTRY_SCRIPT);
  if (!entry) throw new Error('index.html has no entry module script to defer');
  const src = JSON.stringify(entry[1]);
  const loader = `<script type="module">(${startEntry})(() => import(${src}), document, requestAnimationFrame, setTimeout);</script>`;
  return html
    .replace(entry[0], `\n    <link rel="modulepreload" crossorigin href="${entry[1]}">`)
    .replace(EMPTY_ROOT, `<div id="root">${markup}</div>`)
    .replace('</body>', `  ${loader}\n  </body>`);
}

// The page's loader, written into it as source (so it must stay self-contained): runs the entry once,
// after the first frame or after 100 ms. An entry that cannot be loaded or run (a damaged install,
// an engine it does not suit) would leave the inert frame up for good: it is replaced by the reason.
export function startEntry(load, doc, frame, timer) {
  let started = false;
  const start = () => {
    if (started) return;
    started = true;
    load().catch((error) => {
      const root = doc.getElementById('root');
      if (!root) return;
      const text = doc.createElement('p');
      text.setAttribute('role', 'alert');
      text.style.cssText = 'margin: 32px; font: 14px sans-serif; color: #e0e0e0; background: #1e1e1e;';
      const reason = error && error.message ? error.message : String(error);
      text.textContent = `Velmora's interface could not be started: ${reason}. Restart Velmora to try again.`;
      root.replaceChildren(text);
    });
  };
  frame(() => timer(start));
  timer(start, 100);
}

// Renders the page's opening frame at build time with the real components (through Vite's
// server-side module loader, so JSX and imports resolve as in the page) and writes it into the
// built index.html.
export function staticShell(root, entry) {
  return {
    name: 'velmora-static-shell',
    apply: 'build',
    transformIndexHtml: {
      order: 'post',
      async handler(html) {
        const server = await createServer({
          root,
          configFile: false,
          logLevel: 'silent',
          appType: 'custom',
          esbuild: { jsx: 'automatic' },
          server: { middlewareMode: true, hmr: false, watch: null },
        });
        try {
          const { shellMarkup } = await server.ssrLoadModule(entry);
          return withShell(html, shellMarkup());
        } finally {
          await server.close();
        }
      },
    },
  };
}

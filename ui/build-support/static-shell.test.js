// @vitest-environment node
import { describe, it, expect } from 'vitest';
import { JSDOM } from 'jsdom';
import { withShell, startEntry } from './static-shell.js';

const page = (body = '<div id="root"></div>', head = '<script type="module" crossorigin src="/assets/index-D-RGeboO.js"></script>') =>
  `<html><head>\n    ${head}\n    <link rel="stylesheet" href="/assets/index-DMD2nomH.css"></head><body>${body}\n</body></html>`;

describe('the opening frame written into the page', () => {
  it('fills the root and runs the entry only from the loader, fetched ahead with the page', () => {
    const html = withShell(page(), '<aside class="sidebar">Velmora</aside>');
    expect(html).toContain('<div id="root"><aside class="sidebar">Velmora</aside></div>');
    expect(html).not.toMatch(/<script[^>]*src=/);
    expect(html.indexOf('rel="modulepreload" crossorigin href="/assets/index-D-RGeboO.js"')).toBeLessThan(
      html.indexOf('rel="stylesheet"'),
    );
    const loader = html.match(/<script type="module">([\s\S]*?)<\/script>\s*<\/body>/);
    expect(loader[1]).toContain('() => import("/assets/index-D-RGeboO.js")');
    expect(loader[1]).toContain('timer(start, 100)');
    // The loader is a whole program of its own: it parses as written into the page.
    expect(() => new Function(loader[1].replace(/import\(/, 'String('))).not.toThrow();
  });

  it('leaves the namespace of inline icons to the parser, and refuses a frame naming an address', () => {
    const icon = '<svg xmlns="http://www.w3.org/2000/svg" width="15"><path d="M1 1"></path></svg>';
    expect(withShell(page(), icon)).toContain('<div id="root"><svg width="15"><path d="M1 1"></path></svg></div>');
    expect(() => withShell(page(), '<img src="https://example.org/x.png">')).toThrow(/names an address/);
    expect(() => withShell(page(), '<a href="//example.org/">x</a>')).toThrow(/names an address/);
  });

  it.each([
    ['no empty root', page('<div id="root">x</div>'), /no <div id="root"><\/div>/],
    ['no entry script', page(undefined, ''), /no entry module script/],
  ])('refuses a page with %s', (_, html, error) => {
    expect(() => withShell(html, '<p>frame</p>')).toThrow(error);
  });
});

describe('the loader of the entry', () => {
  const run = (load) => {
    const { document } = new JSDOM('<div id="root"><div data-shell="" inert="">frame</div></div>').window;
    const frames = [];
    const timers = [];
    startEntry(load, document, (f) => frames.push(f), (f, ms = 0) => timers.push([f, ms]));
    return { document, frames, timers };
  };

  it('starts the entry once, whichever of the first frame and the 100 ms timer comes first', async () => {
    let loads = 0;
    const { frames, timers } = run(async () => { loads += 1; });
    expect(timers.map(([, ms]) => ms)).toEqual([100]);
    frames[0]();
    timers.forEach(([f]) => f());
    expect(loads).toBe(1);
  });

  it('replaces the inert frame with the reason when the entry cannot be loaded', async () => {
    const { document, timers } = run(() => Promise.reject(new TypeError('Importing a module script failed')));
    timers[0][0]();
    await new Promise((resolve) => setTimeout(resolve));
    const root = document.getElementById('root');
    expect(root.querySelector('[data-shell]')).toBeNull();
    expect(root.querySelector('[role="alert"]').textContent).toBe(
      "Velmora's interface could not be started: Importing a module script failed. Restart Velmora to try again.",
    );
  });
});

// @vitest-environment node
import { describe, it, expect } from 'vitest';
import { withShell } from './static-shell.js';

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
    const loader = html.match(/<script type="module">(.*)<\/script>\s*<\/body>/);
    expect(loader[1]).toContain('import("/assets/index-D-RGeboO.js")');
    expect(loader[1]).toContain('setTimeout(start, 100)');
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

// Box shadows for a page rasterised on the CPU: each blurred shadow of a token turned into rings
// without blur, so that the engine fills shapes instead of blurring. Measured without a GPU, the
// cards' blurred shadow was redrawn with everything that changed inside a card and held a paint
// thread for about 70 ms per frame; the rings cost as little as no shadow.
//
// A ring is a copy of the shadow grown by one more pixel. Its opacity is chosen so that, once the
// rings are laid over one another, each pixel row beside a straight edge gets the opacity the blur
// gives it there: a blur of radius B is a Gaussian of deviation B / 2 across the edge.
//   node build-support/shadow-rings.js     prints the rules that styles.css holds

// Below half a step of an 8-bit alpha a ring draws nothing.
const FAINTEST = 0.5 / 255;

// The standard normal distribution function (Abramowitz and Stegun 7.1.26, error under 1.5e-7).
function normal(x) {
  const z = Math.abs(x) / Math.SQRT2;
  const t = 1 / (1 + 0.3275911 * z);
  const poly = t * (0.254829592 + t * (-0.284496736 + t * (1.421413741 + t * (-1.453152027 + t * 1.061405429))));
  const erf = 1 - poly * Math.exp(-z * z);
  return 0.5 * (1 + (x < 0 ? -erf : erf));
}

// "0 4px 8px -1px rgba(0, 0, 0, .45), ..." -> [{ x, y, blur, spread, color: [r, g, b], alpha }]
export function parseShadows(text) {
  return text.split(/,(?![^(]*\))/).map((part) => {
    const color = /rgba\(\s*(\d+),\s*(\d+),\s*(\d+),\s*([\d.]+)\s*\)/.exec(part);
    const lengths = part.replace(/rgba\([^)]*\)/, '').trim().split(/\s+/).map((v) => parseFloat(v));
    if (!color || lengths.length !== 4 || lengths.some(Number.isNaN)) throw new Error(`unexpected shadow: ${part}`);
    const [x, y, blur, spread] = lengths;
    return { x, y, blur, spread, color: color.slice(1, 4).map(Number), alpha: Number(color[4]) };
  });
}

// The opacity a blurred shadow has at signed distance u outside its edge.
const blurred = (shadow) => (u) =>
  shadow.blur > 0 ? shadow.alpha * (1 - normal(u / (shadow.blur / 2))) : u < 0 ? shadow.alpha : 0;

// One shadow's rings, innermost first: [{ spread, alpha }]. Only what shows outside the element
// is matched: the innermost ring reaches one pixel past the element's side that the offset moves
// the shadow towards.
export function ringsFor(shadow) {
  const at = blurred(shadow);
  const first = 1 - Math.max(Math.abs(shadow.x), Math.abs(shadow.y)) - shadow.spread;
  let end = first;
  while (at(end - 0.5) >= FAINTEST) end += 1;
  const rings = [];
  for (let j = first; j < end; j += 1) {
    // Pixel row j (its centre j - 0.5 from the edge) is covered by rings j and beyond.
    const inside = at(j - 0.5);
    const outside = j + 1 < end ? at(j + 0.5) : 0;
    rings.push({ spread: shadow.spread + j, alpha: 1 - (1 - inside) / (1 - outside) });
  }
  return rings;
}

const number = (v) => String(Number(v.toFixed(3))).replace(/^0\./, '.').replace(/^-0\./, '-.');
const px = (v) => (v === 0 ? '0' : `${v}px`);

export function ringShadowText(tokenText) {
  const out = [];
  for (const shadow of parseShadows(tokenText)) {
    const [r, g, b] = shadow.color;
    for (const ring of ringsFor(shadow)) {
      if (Number(ring.alpha.toFixed(3)) === 0) continue;
      out.push(`${px(shadow.x)} ${px(shadow.y)} 0 ${px(ring.spread)} rgba(${r}, ${g}, ${b}, ${number(ring.alpha)})`);
    }
  }
  return out.join(', ');
}

// The `--shadow-*` declarations of the block that `selector` opens in `css`.
export function shadowTokens(css, selector) {
  const start = css.indexOf(`${selector} {`);
  if (start < 0) return {};
  const block = css.slice(start, css.indexOf('}', start));
  return Object.fromEntries([...block.matchAll(/(--shadow-\w+):\s*([^;]+);/g)].map((m) => [m[1], m[2].trim()]));
}

export const THEMES = [
  [':root', ':root[data-raster="cpu"]'],
  ['[data-theme="light"]', ':root[data-raster="cpu"][data-theme="light"]'],
];

if (import.meta.url === `file://${process.argv[1]}`) {
  const { readFileSync } = await import('node:fs');
  const css = readFileSync(new URL('../src/styles.css', import.meta.url), 'utf8');
  for (const [theme, raster] of THEMES) {
    console.log(`${raster} {`);
    for (const [name, text] of Object.entries(shadowTokens(css, theme))) console.log(`  ${name}: ${ringShadowText(text)};`);
    console.log('}');
  }
}

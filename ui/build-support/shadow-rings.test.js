// @vitest-environment node
import { describe, it, expect } from 'vitest';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { THEMES, parseShadows, shadowTokens } from './shadow-rings.js';

const css = readFileSync(join(__dirname, '..', 'src', 'styles.css'), 'utf8');

// The Gaussian's tail beyond u (deviation sigma), by Simpson's rule: computed apart from the
// generator's closed form, so that a fault in either shows.
function tail(u, sigma) {
  const steps = 2000;
  const from = u / sigma;
  const to = 12;
  if (from >= to) return 0;
  const h = (to - from) / steps;
  const pdf = (x) => Math.exp(-x * x / 2) / Math.sqrt(2 * Math.PI);
  let sum = pdf(from) + pdf(to);
  for (let i = 1; i < steps; i += 1) sum += (i % 2 ? 4 : 2) * pdf(from + i * h);
  return (sum * h) / 3;
}

// Opacity at the centre of the p-th pixel row outside a straight side of the element, on the side
// the vertical offset moves the shadow towards ("below"), away from ("above"), or across ("beside").
function blurredAt(shadows, side, p) {
  let clear = 1;
  for (const s of shadows) {
    const shift = side === 'below' ? s.y : side === 'above' ? -s.y : 0;
    const u = p - 0.5 - s.spread - shift;
    const alpha = s.blur > 0 ? s.alpha * tail(u, s.blur / 2) : u < 0 ? s.alpha : 0;
    clear *= 1 - alpha;
  }
  return 1 - clear;
}

function ringsAt(rings, side, p) {
  let clear = 1;
  for (const r of rings) {
    const shift = side === 'below' ? r.y : side === 'above' ? -r.y : 0;
    if (p - 0.5 < r.spread + shift) clear *= 1 - r.alpha;
  }
  return 1 - clear;
}

describe('ring shadows drawn without a GPU', () => {
  for (const [theme, raster] of THEMES) {
    const tokens = shadowTokens(css, theme);
    const rings = shadowTokens(css, raster);

    it(`replaces every shadow token of ${theme}`, () => {
      expect(Object.keys(tokens).sort()).toEqual(['--shadow-lg', '--shadow-md', '--shadow-sm']);
      expect(Object.keys(rings).sort()).toEqual(Object.keys(tokens).sort());
    });

    for (const name of Object.keys(tokens)) {
      it(`${theme} ${name}: rings without blur that shade each pixel row as the blur does`, () => {
        const shadows = parseShadows(tokens[name]);
        const drawn = parseShadows(rings[name]);
        expect(drawn.every((r) => r.blur === 0 && r.x === 0)).toBe(true);
        expect(drawn.every((r) => shadows.some((s) => s.y === r.y))).toBe(true);
        for (const side of ['below', 'above', 'beside']) {
          for (let p = 1; p <= 40; p += 1) {
            const want = blurredAt(shadows, side, p);
            const got = ringsAt(drawn, side, p);
            expect(Math.abs(got - want), `${side}, row ${p}: ${got.toFixed(4)} for ${want.toFixed(4)}`).toBeLessThan(0.01);
          }
        }
      });
    }
  }
});

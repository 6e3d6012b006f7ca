import { describe, it, expect, vi, afterEach } from 'vitest';
import { fontCombinations, warmFonts } from './fontWarmup.js';

const rule = (declarations) => ({
  style: { getPropertyValue: (name) => declarations[name] ?? '' },
});

describe('fontCombinations', () => {
  it('takes sizes and weights from every readable rule, pairs set together first, in both families', () => {
    const sheets = [
      { cssRules: [rule({ 'font-size': '15px', 'font-weight': '600' }), rule({ 'font-size': '11px' })] },
      { cssRules: [{ cssRules: [rule({ 'font-weight': '700' }), rule({ 'font-size': '1.2em' })] }] }, // inside @media
      {
        get cssRules() {
          throw new Error('a sheet from elsewhere');
        },
      },
    ];
    const combos = fontCombinations(sheets).map((c) => `${c.family.includes('mono') ? 'mono' : 'sans'} ${c.weight} ${c.size}`);
    expect(combos.slice(0, 2)).toEqual(['sans 600 15px', 'mono 600 15px']);
    const sizes = ['13px', '15px', '11px'];
    const weights = ['400', '600', '700'];
    const all = sizes.flatMap((s) => weights.flatMap((w) => [`sans ${w} ${s}`, `mono ${w} ${s}`]));
    expect([...combos].sort()).toEqual([...all].sort());
  });
});

describe('warmFonts', () => {
  afterEach(() => {
    vi.useRealTimers();
    document.body.innerHTML = '';
  });

  it('lays out one line per task out of sight, then leaves nothing behind', () => {
    vi.useFakeTimers();
    const sheet = { cssRules: [rule({ 'font-size': '20px', 'font-weight': '700' })] };
    const doc = { styleSheets: [sheet], createElement: (t) => document.createElement(t), body: document.body };
    warmFonts({ doc, delay: 100, spacing: 10 });
    vi.advanceTimersByTime(99);
    expect(document.body.children).toHaveLength(0);
    vi.advanceTimersByTime(1);
    const box = document.body.firstElementChild;
    expect(box.getAttribute('aria-hidden')).toBe('true');
    expect(box.style.visibility).toBe('hidden');
    expect(box.children).toHaveLength(0); // each line goes once laid out
    // 20px/700 and 13px/400 crossed: four in each family, one every 10 ms.
    vi.advanceTimersByTime(10 * 7);
    expect(document.body.children).toHaveLength(1);
    vi.advanceTimersByTime(10);
    expect(document.body.children).toHaveLength(0);
  });

  it('stops when asked', () => {
    vi.useFakeTimers();
    const stop = warmFonts({ delay: 10, spacing: 10 });
    vi.advanceTimersByTime(10);
    stop();
    expect(document.body.children).toHaveLength(0);
    expect(vi.getTimerCount()).toBe(0);
  });
});

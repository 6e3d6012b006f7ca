// The engine looks a font up the first time text is drawn in a new family, weight and size: in the
// window that cost 4 to 13 ms a combination (the sans stack names two families a machine may not
// have before one it has), and a view that opens with half a dozen new ones held its first frame
// for over 100 ms. So once the page has started, idle moments lay out one short line in each
// combination the style sheets use, one per task, so that no task holds a frame for long.

const FAMILIES = ['var(--font-sans)', 'var(--font-mono)'];
const BASE_SIZE = '13px';
const BASE_WEIGHT = '400';

// What the style sheets' rules give: [size, weight] pairs a rule sets together first (certainly
// drawn), then every other size and weight crossed, each in both families.
export function fontCombinations(sheets) {
  const together = [];
  const sizes = new Set([BASE_SIZE]);
  const weights = new Set([BASE_WEIGHT]);
  const visit = (rules) => {
    for (const rule of rules) {
      if (rule.cssRules && !rule.style) {
        visit(rule.cssRules);
        continue;
      }
      const style = rule.style;
      if (!style) continue;
      const size = style.getPropertyValue('font-size');
      const weight = style.getPropertyValue('font-weight');
      if (/^[\d.]+px$/.test(size)) sizes.add(size);
      if (/^\d+$/.test(weight)) weights.add(weight);
      if (/^[\d.]+px$/.test(size) && /^\d+$/.test(weight)) together.push([size, weight]);
    }
  };
  for (const sheet of sheets) {
    let rules;
    try {
      rules = sheet.cssRules;
    } catch {
      continue; // a sheet from elsewhere cannot be read
    }
    if (rules) visit(rules);
  }
  const seen = new Set();
  const out = [];
  const add = (size, weight) => {
    for (const family of FAMILIES) {
      const key = `${family}|${weight}|${size}`;
      if (seen.has(key)) continue;
      seen.add(key);
      out.push({ family, weight, size });
    }
  };
  for (const [size, weight] of together) add(size, weight);
  for (const size of sizes) for (const weight of weights) add(size, weight);
  return out;
}

// Starts the warm-up `delay` ms from now, one combination every `spacing` ms. Returns a function that
// stops it.
export function warmFonts({ doc = document, delay = 1500, spacing = 20 } = {}) {
  let timer = null;
  let stopped = false;
  let box = null;
  let queue = null;
  const stop = () => {
    stopped = true;
    clearTimeout(timer);
    box?.remove();
  };
  const step = () => {
    if (stopped) return;
    if (!queue) {
      queue = fontCombinations(doc.styleSheets);
      box = doc.createElement('div');
      box.setAttribute('aria-hidden', 'true');
      // Out of sight and laid out on its own, so that each line costs its font lookup and no more.
      box.style.cssText = 'position:fixed;left:-10000px;top:0;width:400px;height:100px;overflow:hidden;contain:strict;visibility:hidden;pointer-events:none';
      doc.body.appendChild(box);
    }
    const next = queue.shift();
    if (!next) {
      stop();
      return;
    }
    const line = doc.createElement('span');
    line.style.cssText = `font-family:${next.family};font-weight:${next.weight};font-size:${next.size};white-space:nowrap`;
    line.textContent = 'Velmora 0123456789 KB MB GB';
    box.appendChild(line);
    void line.offsetWidth;
    line.remove();
    timer = setTimeout(step, spacing);
  };
  timer = setTimeout(step, delay);
  return stop;
}

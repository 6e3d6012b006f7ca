import { readdirSync, statSync, readFileSync } from 'node:fs';
import { basename, join, relative, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

// The font files the page's own style sheet declares, under the names the build keeps for them.
export function declaredFonts(css) {
  return [...css.matchAll(/url\("([^"]+\.woff2)"\)/g)].map((match) => `assets/${basename(match[1])}`);
}

const FONTS_CSS = fileURLToPath(new URL('../src/fonts.css', import.meta.url));

// The window serves the interface from an embedded table keyed by these exact
// paths, so the build must produce them and nothing else.
export const EXPECTED_OUTPUT = [
  'index.html',
  'assets/index-D-RGeboO.js',
  'assets/index-DMD2nomH.css',
  'assets/core-DhEqZVGG.js',
  'assets/event-CNdo2oXa.js',
  'velmora.png',
  'favicon.png',
  ...declaredFonts(readFileSync(FONTS_CSS, 'utf8')),
];

function listFiles(dir) {
  const out = [];
  for (const name of readdirSync(dir)) {
    const full = join(dir, name);
    if (statSync(full).isDirectory()) out.push(...listFiles(full));
    else out.push(full);
  }
  return out;
}

export function checkOutput(outDir) {
  const found = listFiles(outDir).map((f) => relative(outDir, f).split('\\').join('/')).sort();
  const expected = [...EXPECTED_OUTPUT].sort();
  const unexpected = found.filter((f) => !expected.includes(f));
  const missing = expected.filter((f) => !found.includes(f));
  const problems = [];
  if (unexpected.length) problems.push(`unexpected output files: ${unexpected.join(', ')}`);
  if (missing.length) problems.push(`missing output files: ${missing.join(', ')}`);
  if (!missing.includes('velmora.png') && !missing.includes('favicon.png')) {
    const a = readFileSync(join(outDir, 'velmora.png'));
    const b = readFileSync(join(outDir, 'favicon.png'));
    if (!a.equals(b)) problems.push('favicon.png and velmora.png differ');
  }
  return problems;
}

export function fixedOutputCheck() {
  let outDir;
  return {
    name: 'velmora-fixed-output',
    apply: 'build',
    configResolved(config) {
      outDir = resolve(config.root, config.build.outDir);
    },
    closeBundle() {
      const problems = checkOutput(outDir);
      if (problems.length) throw new Error(`dist check failed: ${problems.join('; ')}`);
    },
  };
}

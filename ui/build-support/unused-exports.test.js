// @vitest-environment node
import { describe, it, expect } from 'vitest';
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { unusedExports } from './unused-exports.js';

const UI = fileURLToPath(new URL('..', import.meta.url));
const SCRATCH = path.join(UI, 'node_modules', '.cache');

// A throwaway tree of modules under node_modules/.cache (ours, never the home or /tmp).
function tree(files) {
  mkdirSync(SCRATCH, { recursive: true });
  const base = mkdtempSync(path.join(SCRATCH, 'unused-exports-'));
  for (const [name, text] of Object.entries(files)) {
    mkdirSync(path.dirname(path.join(base, name)), { recursive: true });
    writeFileSync(path.join(base, name), text);
  }
  return base;
}

describe('unused exports', () => {
  it('none in the page sources or the end-to-end support', () => {
    expect(unusedExports({ base: UI, roots: ['src', 'e2e'], entries: ['src/main.jsx', 'src/shell/StaticShell.jsx'] })).toEqual([]);
  });

  it('finds a name nobody imports, however the others are taken', () => {
    const base = tree({
      'src/a.js': [
        'export const used = 1;',
        'export function* steps() {}',
        'export const lonely = 2;',
        'export default function A() {}',
        'export { lonely as alias };',
        'const own = lonely;',
      ].join('\n'),
      'src/b.jsx': "import A, {\n  used,\n} from './a.js';\nexport { steps as walk } from './a';\n",
      'src/c.test.js': "const { walk } = await import('./b.jsx');\n",
    });
    try {
      expect(unusedExports({ base, roots: ['src'] })).toEqual(['src/a.js: alias', 'src/a.js: lonely']);
    } finally {
      rmSync(base, { recursive: true, force: true });
    }
  });
});

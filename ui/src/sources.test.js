// @vitest-environment node
import { describe, it, expect } from 'vitest';
import { readdirSync, readFileSync, statSync } from 'node:fs';
import { join, relative } from 'node:path';

function sources(dir) {
  return readdirSync(dir).flatMap((name) => {
    const full = join(dir, name);
    if (statSync(full).isDirectory()) return sources(full);
    return /\.(jsx?|html)$/.test(name) && !/\.test\.jsx?$/.test(name) ? [full] : [];
  });
}

describe('page sources', () => {
  const root = join(__dirname, '..');
  const files = [...sources(__dirname), join(root, 'index.html')].map((f) => relative(root, f));

  // Markup built from data is how text from file names would become script.
  it.each(files.map((f) => [f]))('%s writes no raw HTML', (file) => {
    const text = readFileSync(join(root, file), 'utf8');
    expect(text).not.toMatch(/innerHTML|outerHTML|dangerouslySetInnerHTML|insertAdjacentHTML|document\.write/);
  });
});

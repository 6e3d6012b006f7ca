// Exports of the page's sources that nothing imports. A name only a test imports still counts as
// used (the test is what reaches it); a module's use of its own export does not.
import { readdirSync, readFileSync } from 'node:fs';
import path from 'node:path';

const SOURCE = /\.(js|jsx|mjs)$/;
const TEST = /\.test\.(js|jsx|mjs)$/;

function filesUnder(dir) {
  return readdirSync(dir, { withFileTypes: true }).flatMap((entry) => {
    const full = path.join(dir, entry.name);
    if (entry.isDirectory()) return entry.name === 'node_modules' ? [] : filesUnder(full);
    return SOURCE.test(entry.name) ? [full] : [];
  });
}

// The module a specifier names, or null when it names a package.
function resolve(from, specifier, known) {
  if (!specifier.startsWith('.')) return null;
  const base = path.resolve(path.dirname(from), specifier);
  for (const candidate of [base, `${base}.js`, `${base}.jsx`, path.join(base, 'index.js')]) {
    if (known.has(candidate)) return candidate;
  }
  return null;
}

function names(list) {
  return list
    .split(',')
    .map((part) => part.trim())
    .filter(Boolean)
    .map((part) => {
      const [imported, local] = part.split(/\s+as\s+/);
      return { imported: imported.trim(), local: (local ?? imported).trim() };
    });
}

// What a module exports and what it takes from others ('*' for all of a module).
function readModule(file, text, known) {
  const exported = new Set();
  const taken = [];
  const take = (specifier, list) => {
    const target = resolve(file, specifier, known);
    if (target) taken.push({ target, names: list });
  };
  for (const m of text.matchAll(/^export\s+(?:async\s+)?(?:function\s*\*?|const|let|var|class)\s*([A-Za-z_$][\w$]*)/gm)) {
    exported.add(m[1]);
  }
  if (/^export\s+default\b/m.test(text)) exported.add('default');
  for (const m of text.matchAll(/^export\s*\{([^}]*)\}\s*(?:from\s*['"]([^'"]+)['"])?/gm)) {
    const list = names(m[1]);
    for (const { local } of list) exported.add(local);
    if (m[2]) take(m[2], list.map(({ imported }) => imported));
  }
  for (const m of text.matchAll(/^export\s*\*\s*from\s*['"]([^'"]+)['"]/gm)) take(m[1], ['*']);
  for (const m of text.matchAll(/\bimport\s+([\w$]+)?\s*,?\s*(?:\{([^}]*)\}|\*\s+as\s+[\w$]+)?\s*from\s*['"]([^'"]+)['"]/g)) {
    const list = [];
    if (m[1]) list.push('default');
    if (m[2]) list.push(...names(m[2]).map(({ imported }) => imported));
    if (!m[1] && !m[2]) list.push('*');
    take(m[3], list);
  }
  // `const { a, b: c } = await import('./x.js')` takes a and b; any other dynamic import takes all.
  for (const m of text.matchAll(/(?:\{([^}]*)\}\s*=\s*await\s+)?\bimport\(\s*['"]([^'"]+)['"]\s*\)/g)) {
    take(m[2], m[1] ? m[1].split(',').map((part) => part.split(':')[0].trim()).filter(Boolean) : ['*']);
  }
  return { exported, taken };
}

// `roots`: folders whose modules are read; `entries`: modules loaded by name (their default export
// is used). Returns "file: name" texts, relative to `base`.
export function unusedExports({ base, roots, entries = [] }) {
  const files = roots.flatMap((root) => filesUnder(path.resolve(base, root)));
  const known = new Set(files);
  const modules = new Map(files.map((file) => [file, readModule(file, readFileSync(file, 'utf8'), known)]));
  const used = new Map(files.map((file) => [file, new Set()]));
  for (const entry of entries) used.get(path.resolve(base, entry))?.add('default');
  for (const [file, { taken }] of modules) {
    for (const { target, names: list } of taken) {
      if (target === file) continue;
      for (const name of list) {
        if (name === '*') for (const all of modules.get(target).exported) used.get(target).add(all);
        else used.get(target).add(name);
      }
    }
  }
  const unused = [];
  for (const [file, { exported }] of modules) {
    if (TEST.test(file)) continue;
    for (const name of exported) {
      if (!used.get(file).has(name)) unused.push(`${path.relative(base, file)}: ${name}`);
    }
  }
  return unused.sort();
}

// The keys of every record the back end sends, read from the records' own sources: the field list
// each records.cpp gives VELMORA_RECORD_JSON (the order they go on the wire), and each field's
// type in records.hpp, which says where a record holds another one and what an unset field sends. The page's tests read the result
// (src/test/recordKeys.json) to hold their sample answers to the records' shapes.
//
//   node build-support/record-keys.js          writes src/test/recordKeys.json
//   node build-support/record-keys.js --check  fails when that file differs from the sources
import { readdirSync, readFileSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const UI = fileURLToPath(new URL('..', import.meta.url));
const SOURCES = path.resolve(UI, '../src');
const OUTPUT = path.resolve(UI, 'src/test/recordKeys.json');

const withoutComments = (text) => text.replace(/\/\*[\s\S]*?\*\//g, '').replace(/\/\/[^\n]*/g, '');

function recordFolders() {
  return readdirSync(SOURCES, { withFileTypes: true })
    .filter((entry) => entry.isDirectory())
    .map((entry) => path.join(SOURCES, entry.name))
    .filter((dir) => readdirSync(dir).includes('records.cpp'))
    .sort();
}

// Type -> its wire keys in order, from the macro's arguments.
function wireKeys(cppText) {
  const keys = new Map();
  for (const m of withoutComments(cppText).matchAll(/\bVELMORA_RECORD_JSON\s*\(([^)]*)\)/g)) {
    const [type, ...fields] = m[1].split(',').map((part) => part.trim());
    keys.set(type, fields);
  }
  return keys;
}

// Type -> (field -> its C++ type), from the struct definitions.
function fieldTypes(hppText) {
  const structs = new Map();
  for (const m of withoutComments(hppText).matchAll(/\bstruct\s+(\w+)\s*\{([\s\S]*?)\n\};/g)) {
    const fields = new Map();
    for (const line of m[2].split(';')) {
      const field = /^\s*([\w:<>,\s]+?)\s+(\w+)\s*(?:=[^;]*|\{[^;]*\})?$/.exec(line);
      if (field) fields.set(field[2], field[1].replace(/\s+/g, ' '));
    }
    structs.set(m[1], fields);
  }
  return structs;
}

// { Type: { key: its C++ type } }, types in name order, keys in wire order.
export function readRecordKeys() {
  const keys = new Map();
  const types = new Map();
  for (const dir of recordFolders()) {
    for (const [type, fields] of wireKeys(readFileSync(path.join(dir, 'records.cpp'), 'utf8'))) keys.set(type, fields);
    for (const [type, fields] of fieldTypes(readFileSync(path.join(dir, 'records.hpp'), 'utf8'))) types.set(type, fields);
  }
  const table = {};
  for (const type of [...keys.keys()].sort()) {
    const fields = types.get(type);
    if (!fields) throw new Error(`${type}: no struct of that name in a records.hpp`);
    const declared = [...fields.keys()];
    if (declared.join() !== keys.get(type).join()) {
      throw new Error(`${type}: the struct declares ${declared.join(', ')} but goes out as ${keys.get(type).join(', ')}`);
    }
    table[type] = Object.fromEntries(keys.get(type).map((key) => [key, fields.get(key)]));
  }
  return table;
}

const asText = (table) => `${JSON.stringify(table, null, 2)}\n`;

if (process.argv[1] && path.resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  const text = asText(readRecordKeys());
  if (process.argv.includes('--check')) {
    if (readFileSync(OUTPUT, 'utf8') !== text) {
      console.error(`${OUTPUT} is out of date: run node ui/build-support/record-keys.js`);
      process.exit(1);
    }
  } else {
    writeFileSync(OUTPUT, text);
  }
}

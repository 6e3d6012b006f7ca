// @vitest-environment node
import { describe, it, expect, beforeEach, afterAll } from 'vitest';
import { mkdirSync, rmSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { checkOutput, EXPECTED_OUTPUT } from './fixed-output.js';

const root = join(__dirname, '..', '.test-tmp', 'dist-check');

function writeTree(files) {
  rmSync(root, { recursive: true, force: true });
  for (const [name, body] of Object.entries(files)) {
    mkdirSync(join(root, name, '..'), { recursive: true });
    writeFileSync(join(root, name), body);
  }
}

const complete = Object.fromEntries(EXPECTED_OUTPUT.map((f) => [f, f.endsWith('.png') ? 'png' : f]));

describe('fixed build output check', () => {
  beforeEach(() => rmSync(root, { recursive: true, force: true }));
  afterAll(() => rmSync(root, { recursive: true, force: true }));

  it.each([
    ['exact set', complete, []],
    ['extra chunk', { ...complete, 'assets/vendor-abc.js': 'x' }, ['unexpected output files: assets/vendor-abc.js']],
    ['missing style sheet', Object.fromEntries(Object.entries(complete).filter(([k]) => !k.endsWith('.css'))),
      ['missing output files: assets/index-DMD2nomH.css']],
    ['icons differ', { ...complete, 'favicon.png': 'other' }, ['favicon.png and velmora.png differ']],
  ])('%s', (_name, files, problems) => {
    writeTree(files);
    expect(checkOutput(root)).toEqual(problems);
  });
});

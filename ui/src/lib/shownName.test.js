import { describe, it, expect } from 'vitest';
import { shownName } from './shownName.js';

describe('shownName', () => {
  it.each([
    ['a name faking its extension', 'HWX6\u202Eexe.txt', 'HWX6[U+202E]exe.txt'],
    ['every embedding and override', '\u202A\u202B\u202C\u202D\u202E', '[U+202A][U+202B][U+202C][U+202D][U+202E]'],
    ['every isolate', 'a\u2066b\u2067c\u2068d\u2069', 'a[U+2066]b[U+2067]c[U+2068]d[U+2069]'],
    ['a path, each control marked where it stands', '/home/u/\u2067x\u2069/y\u202E', '/home/u/[U+2067]x[U+2069]/y[U+202E]'],
    ['the marks at the range edges only', '\u2029\u202F\u2065\u206A', '\u2029\u202F\u2065\u206A'],
    ['right-to-left letters stay letters', 'ملف.txt', 'ملف.txt'],
    ['a plain name', 'report.pdf', 'report.pdf'],
    ['the replacement character of undecodable bytes', 'a\uFFFDb', 'a\uFFFDb'],
    ['no text', null, ''],
    ['a number', 42, ''],
  ])('%s', (_, name, shown) => {
    expect(shownName(name)).toBe(shown);
  });

  it('shows the fallback for what is not a text', () => {
    expect(shownName(undefined, '—')).toBe('—');
  });
});

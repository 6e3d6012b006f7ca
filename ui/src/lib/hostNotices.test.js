import { describe, it, expect, vi } from 'vitest';
import { DISK_FULL_TEXT, showHostNotices } from './hostNotices.js';

function fakeWindow(marked) {
  const stored = new Map();
  return {
    __VELMORA_DISK_FULL__: marked,
    sessionStorage: { getItem: (k) => stored.get(k) ?? null, setItem: (k, v) => stored.set(k, v) },
  };
}

describe('host notices', () => {
  it.each([
    ['a disk-full run says so once, as an info toast', true, [[DISK_FULL_TEXT, 'info']]],
    ['a run with room says nothing', undefined, []],
  ])('%s', (_name, marked, expected) => {
    const win = fakeWindow(marked);
    const toast = vi.fn();
    showHostNotices({ win, toast });
    showHostNotices({ win, toast });
    expect(toast.mock.calls).toEqual(expected);
  });
});

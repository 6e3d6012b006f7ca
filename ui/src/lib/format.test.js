import { describe, it, expect } from 'vitest';
import { formatBytes, formatDate, formatUptime } from './format.js';

describe('formatBytes', () => {
  it.each([
    [0, undefined, '0 B'],
    [null, undefined, '0 B'],
    [undefined, undefined, '0 B'],
    [0.5, undefined, '0 B'],
    [-5, undefined, '0 B'],
    [NaN, undefined, '0 B'],
    [1, undefined, '1 B'],
    [1023, undefined, '1023 B'],
    [1024, undefined, '1 KB'],
    [1536, undefined, '1.5 KB'],
    [1536, 0, '2 KB'],
    [1536, -3, '2 KB'],
    [1048575, undefined, '1024 KB'],
    [1048575, 0, '1024 KB'],
    [1024 ** 3 * 182, undefined, '182 GB'],
    [1024 ** 4, undefined, '1 TB'],
    [Math.round(1.2 * 1024 ** 4), undefined, '1.2 TB'],
    [1024 ** 5, undefined, '1 PB'],
    [1024 ** 6, undefined, '1024 PB'],
    [2 ** 64, undefined, '16384 PB'],
    [123456789, 2, '117.74 MB'],
  ])('formatBytes(%s, %s) = %s', (bytes, decimals, text) => {
    expect(formatBytes(bytes, decimals)).toBe(text);
  });
});

describe('formatDate', () => {
  const seconds = 1718454600; // 2024-06-15 12:30 UTC
  it('reads seconds and milliseconds as the same moment', () => {
    expect(formatDate(seconds)).toBe(formatDate(seconds * 1000));
    expect(formatDate(seconds)).toMatch(/2024/);
    expect(formatDate(seconds)).toMatch(/Jun/);
  });
  it.each([[0], [null], [undefined], [NaN], ['not a time'], [1e20]])('%s gives an em dash', (value) => {
    expect(formatDate(value)).toBe('—');
  });
});

describe('formatUptime', () => {
  it.each([
    [undefined, '0s'],
    [0, '0s'],
    [-1, '0s'],
    [7, '7s'],
    [59, '59s'],
    [249, '4m 9s'],
    [3600, '1h 0m'],
    [11520, '3h 12m'],
    [86400, '1d 0h'],
    [90061, '1d 1h'],
    [190800, '2d 5h'],
  ])('formatUptime(%s) = %s', (secs, text) => {
    expect(formatUptime(secs)).toBe(text);
  });
});

import { describe, it, expect, vi } from 'vitest';
import { COMMAND_RECORDS, EVENT_RECORDS, RECORD_KEYS, answerFaults, sampleRecord, shapeFaults } from './recordShapes.js';
import { MOCKED_COMMANDS, mockInvoke } from '../lib/mock.js';

const file = (extra = {}) => ({ ...sampleRecord('FileItem', { path: '/a', name: 'a' }), ...extra });
const { mime_type: _dropped, ...fileLacking } = file();

describe('record shapes', () => {
  it('names only records the back end has', () => {
    const named = [...Object.values(COMMAND_RECORDS), ...Object.values(EVENT_RECORDS)].map((t) => [t].flat()[0]);
    expect(named.filter((type) => !Object.hasOwn(RECORD_KEYS, type))).toEqual([]);
  });

  it.each([
    ['a complete listing', { current_path: '/', parent_path: null, total_size: 0, items: [file()] }, []],
    ['a key the record lacks', { current_path: '/', parent_path: null, total_size: 0, items: [], size: 1 },
      ['list_directory: has size, which DirectoryListing lacks']],
    ['a key it has, left out', { current_path: '/', total_size: 0, items: [] },
      ['list_directory: lacks parent_path (DirectoryListing)']],
    ['a fault in a held list', { current_path: '/', parent_path: null, total_size: 0, items: [file(), fileLacking] },
      ['list_directory.items[1]: lacks mime_type (FileItem)']],
  ])('%s', (_, answer, faults) => {
    expect(answerFaults('list_directory', answer)).toEqual(faults);
  });

  it('looks into lists of records and held records, not into an absent one', () => {
    expect(answerFaults('find_duplicates', [{ hash: 'h', size: 1, reclaimable_size: 0, files: [{ path: '/a' }] }]))
      .toContain('find_duplicates[0].files[0]: lacks hash (DuplicateFile)');
    expect(answerFaults('get_hardware_info', sampleRecord('HardwareInfoData', { battery: null }))).toEqual([]);
    expect(answerFaults('get_hardware_info', sampleRecord('HardwareInfoData', { ram: { total_readable: '8 GB' } })))
      .toContain('get_hardware_info.ram: lacks total_bytes (RamHardwareInfo)');
    expect(shapeFaults(EVENT_RECORDS['scan-progress'], { current_path: '/' }, 'event').length).toBeGreaterThan(0);
  });

  it('builds a record as the back end sends unset fields, and refuses a field it lacks', () => {
    expect(sampleRecord('GpuHardwareInfo', { name: 'G' })).toEqual({ name: 'G', vendor: '', driver_version: null });
    expect(sampleRecord('CpuUsageInfo').load_average).toEqual([0, 0, 0]);
    expect(() => sampleRecord('GpuHardwareInfo', { driver: 'x' })).toThrow('GpuHardwareInfo has no driver');
  });
});

describe('the built-in sample answers', () => {
  it.each(MOCKED_COMMANDS.map((c) => [c]))('%s carries exactly the keys of its record', async (command) => {
    vi.spyOn(console, 'log').mockImplementation(() => {});
    expect(Object.hasOwn(COMMAND_RECORDS, command)).toBe(true);
    expect(answerFaults(command, await mockInvoke(command))).toEqual([]);
  });
});

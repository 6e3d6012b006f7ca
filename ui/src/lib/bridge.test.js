import { describe, it, expect, vi } from 'vitest';
import { createBridge, mockInvoke } from './bridge.js';
import { MOCKED_COMMANDS } from './mock.js';

describe('outside the host', () => {
  it('answers from the samples and attaches no listener', async () => {
    const mock = vi.fn(async () => ({ sample: true }));
    const loadCore = vi.fn();
    const bridge = createBridge({ insideHost: false, mock, loadCore });
    expect(bridge.isInsideHost).toBe(false);
    await expect(bridge.invokeCommand('get_cpu_usage')).resolves.toEqual({ sample: true });
    expect(mock).toHaveBeenCalledWith('get_cpu_usage', {});
    expect(loadCore).not.toHaveBeenCalled();
    const detach = await bridge.listenToEvent('scan-progress', () => {});
    expect(() => detach()).not.toThrow();
  });
});

describe('inside the host', () => {
  it('loads the command module once and passes name and arguments unchanged', async () => {
    const invoke = vi.fn(async (cmd, args) => ({ cmd, args }));
    const loadCore = vi.fn(async () => ({ invoke }));
    const bridge = createBridge({ insideHost: true, loadCore });
    await expect(bridge.invokeCommand('list_directory', { path: '/home' })).resolves.toEqual({
      cmd: 'list_directory',
      args: { path: '/home' },
    });
    await bridge.invokeCommand('get_cpu_usage');
    expect(loadCore).toHaveBeenCalledTimes(1);
    expect(invoke).toHaveBeenLastCalledWith('get_cpu_usage', {});
  });

  it('logs a rejection naming the command and passes it on', async () => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    const bridge = createBridge({
      insideHost: true,
      loadCore: async () => ({ invoke: () => Promise.reject('Command nope not found') }),
    });
    await expect(bridge.invokeCommand('nope')).rejects.toBe('Command nope not found');
    expect(error).toHaveBeenCalledWith("Command 'nope' failed:", 'Command nope not found');
  });

  it('tries to load the module again after a failed load', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    const loadCore = vi
      .fn()
      .mockRejectedValueOnce(new Error('offline'))
      .mockResolvedValue({ invoke: async () => 7 });
    const bridge = createBridge({ insideHost: true, loadCore });
    await expect(bridge.invokeCommand('x')).rejects.toThrow('offline');
    await expect(bridge.invokeCommand('x')).resolves.toBe(7);
  });

  it('attaches a listener and hands back its detach function', async () => {
    const unlisten = vi.fn(async () => {});
    const listen = vi.fn(async () => unlisten);
    const bridge = createBridge({ insideHost: true, loadEvent: async () => ({ listen }) });
    const handler = () => {};
    const detach = await bridge.listenToEvent('navigate-to', handler);
    expect(listen).toHaveBeenCalledWith('navigate-to', handler);
    detach();
    expect(unlisten).toHaveBeenCalledTimes(1);
  });

  it.each([
    ['the module cannot load', async () => { throw new Error('gone'); }],
    ['listen rejects', async () => ({ listen: async () => { throw new Error('denied'); } })],
  ])('warns and gives a detach that does nothing when %s', async (_name, loadEvent) => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    const bridge = createBridge({ insideHost: true, loadEvent });
    const detach = await bridge.listenToEvent('scan-progress', () => {});
    expect(warn.mock.calls[0][0]).toBe('Failed to attach listener for scan-progress:');
    expect(() => detach()).not.toThrow();
  });
});

describe('mockInvoke', () => {
  it.each(MOCKED_COMMANDS.map((c) => [c]))('%s answers a sample record', async (name) => {
    vi.spyOn(console, 'log').mockImplementation(() => {});
    const answer = await mockInvoke(name, {});
    expect(answer).not.toBeNull();
    expect(Array.isArray(answer)).toBe(false);
    expect(typeof answer).toBe('object');
  });

  it.each([['start_storage_scan'], ['list_directory'], ['kill_process'], ['anything']])(
    '%s answers an empty list',
    async (name) => {
      const log = vi.spyOn(console, 'log').mockImplementation(() => {});
      await expect(mockInvoke(name, { a: 1 })).resolves.toEqual([]);
      expect(log.mock.calls[0]).toContain(name);
    },
  );

  it('answers what the shell and the overview ask for on start, with the documented totals', async () => {
    vi.spyOn(console, 'log').mockImplementation(() => {});
    expect(MOCKED_COMMANDS).toEqual(expect.arrayContaining([
      'get_storage_overview', 'get_system_info', 'get_hardware_info', 'get_cpu_usage', 'get_memory_usage', 'get_network_stats',
    ]));
    const overview = await mockInvoke('get_storage_overview');
    expect(overview.total_space).toBe(2 * 1024 ** 4);
    expect(overview.usage_percentage).toBe(60);
    expect(overview.categories.map((c) => c.name)).toEqual([
      'Applications', 'Documents', 'Downloads', 'Media', 'System', 'Other',
    ]);
    const cpu = await mockInvoke('get_cpu_usage');
    expect(cpu.cores).toHaveLength(8);
    for (const core of cpu.cores) {
      expect(core.usage).toBeGreaterThanOrEqual(10);
      expect(core.usage).toBeLessThanOrEqual(40);
    }
  });
});

// The wire form of the guest modules: what they send through the internals object.
import { afterEach, describe, expect, it } from 'vitest';
import { installFakeShell, type FakeShell } from '../testing/fakeShell';
import { Channel, invoke } from './core';
import { listen } from './event';
import { getCurrentWindow } from './window';
import { load } from './plugins/store';
import { check, type DownloadEvent } from './plugins/updater';

let shell: FakeShell | null = null;
afterEach(() => {
  shell?.uninstall();
  shell = null;
});

describe('guest modules', () => {
  it('reject with the runtime-not-ready error outside the shell', async () => {
    await expect(invoke('get_tasks')).rejects.toThrow('Quorvel runtime is not initialized');
  });

  it('listen through the event plug-in and deliver only the targeted window', async () => {
    shell = installFakeShell({}, 'main');
    const appWindow = getCurrentWindow();
    const sizes: number[] = [];
    const unlisten = await appWindow.onResized(({ payload }) =>
      sizes.push(payload.toLogical(2).width),
    );
    const listenCall = shell.callsOf('plugin:event|listen')[0];
    expect(listenCall).toEqual({
      event: 'quorvel://resize',
      target: { kind: 'Window', label: 'main' },
      handler: expect.any(Number),
    });
    shell.emit('quorvel://resize', { width: 800, height: 600 }, 'other');
    shell.emit('quorvel://resize', { width: 800, height: 600 }, 'main');
    unlisten();
    unlisten();
    expect(sizes).toEqual([400]);
    expect(shell.callsOf('plugin:event|unlisten')).toEqual([
      { event: 'quorvel://resize', eventId: expect.any(Number) },
    ]);
  });

  it('forgets the callback when the subscription is refused', async () => {
    shell = installFakeShell({
      'plugin:event|listen': () => {
        throw 'Command plugin:event|listen not allowed by ACL';
      },
    });
    let called = false;
    await expect(listen('x', () => (called = true))).rejects.toBe(
      'Command plugin:event|listen not allowed by ACL',
    );
    shell.internals.runCallback(1, {});
    expect(called).toBe(false);
  });

  it('map store answers of missing keys to undefined', async () => {
    shell = installFakeShell({
      'plugin:store|load': () => 7,
      'plugin:store|get': (args) =>
        args.key === 'a' ? { exists: true, value: null } : { exists: false, value: null },
    });
    const store = await load('settings.json');
    await expect(store.get('a')).resolves.toBeNull();
    await expect(store.get('b')).resolves.toBeUndefined();
    expect(shell.callsOf('plugin:store|get')[0]).toEqual({ rid: 7, key: 'a' });
  });

  it('stream channel messages and stop listening once the call ends', async () => {
    const events: DownloadEvent[] = [];
    shell = installFakeShell({
      'plugin:updater|check': () => ({
        rid: 3,
        currentVersion: '0.6.15',
        version: '0.7.0',
        date: null,
        body: 'notes',
      }),
      'plugin:updater|download_and_install': (args) => {
        const id = Number(String(args.onEvent).replace('__CHANNEL__:', ''));
        shell!.internals.runCallback(id, { event: 'Started', data: { contentLength: 10 } });
        shell!.internals.runCallback(id, { event: 'Finished' });
        channelId = id;
        return null;
      },
    });
    let channelId = 0;
    const update = await check();
    expect(update?.version).toBe('0.7.0');
    await update!.downloadAndInstall((event) => events.push(event));
    expect(events.map((event) => event.event)).toEqual(['Started', 'Finished']);
    shell.internals.runCallback(channelId, { event: 'Finished' });
    expect(events).toHaveLength(2);
  });

  it('serialise a channel as its id', () => {
    shell = installFakeShell();
    const channel = new Channel();
    expect(JSON.stringify({ onEvent: channel })).toBe(`{"onEvent":"__CHANNEL__:${channel.id}"}`);
  });
});

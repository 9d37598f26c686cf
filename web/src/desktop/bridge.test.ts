import { describe, expect, it, vi } from 'vitest';
import { installFakeHost } from '../test/fake-host';
import * as auth from './auth-commands';
import * as commands from './commands';
import * as events from './events';
import { loadOnce } from './load-once';
import { startSubscription } from './subscription';
import { checkForUpdate, installUpdate } from './updater';

const outsideHost: [string, () => Promise<unknown>, unknown][] = [
  ['get_desktop_settings', commands.getDesktopSettings, null],
  ['set_search_shortcut', () => commands.setSearchShortcut('CommandOrControl+Shift+K'), null],
  ['set_desktop_autostart', () => commands.setDesktopAutostart(true), null],
  ['sync_desktop_locale', () => commands.syncDesktopLocale('en'), undefined],
  ['show_desktop_search', commands.showDesktopSearch, undefined],
  ['hide_desktop_search', commands.hideDesktopSearch, undefined],
  [
    'open_desktop_document',
    () => commands.openDesktopDocument({ workspaceId: 'w', documentId: 'd' }),
    undefined,
  ],
  ['take_pending_desktop_document', commands.takePendingDesktopDocument, null],
  ['clear_pending_desktop_document', commands.clearPendingDesktopDocument, undefined],
  [
    'open_sticky_note',
    () => commands.openStickyNote({ workspaceId: 'w', documentId: 'd' }),
    undefined,
  ],
  ['set_sticky_note_pinned', () => commands.setStickyNotePinned(true), undefined],
  ['close_sticky_note', commands.closeStickyNote, undefined],
  ['desktop_auth_session', auth.desktopAuthSession, null],
  ['desktop_auth_logout', auth.desktopAuthLogout, undefined],
  ['desktop_auth_access_token', auth.desktopAuthAccessToken, null],
  ['desktop_auth_refresh', auth.desktopAuthRefresh, null],
  ['update check', checkForUpdate, null],
  ['update install', installUpdate, false],
];

describe('outside the host', () => {
  it.each(outsideHost)('%s falls back quietly', async (_name, call, expected) => {
    await expect(call()).resolves.toBe(expected);
  });

  it('only sign-in fails, with its text', async () => {
    await expect(auth.desktopAuthLogin()).rejects.toThrow(
      'Login da conta disponível apenas no aplicativo desktop.',
    );
  });

  it('event subscriptions do nothing', async () => {
    const stop = await events.onOpenDocument(() => {});
    expect(stop()).toBeUndefined();
  });
});

describe('inside the host', () => {
  it.each([
    [() => commands.setSearchShortcut(null), 'set_search_shortcut', { accelerator: null }],
    [() => commands.setDesktopAutostart(false), 'set_desktop_autostart', { enabled: false }],
    [() => commands.syncDesktopLocale('es'), 'sync_desktop_locale', { locale: 'es' }],
    [
      () => commands.openStickyNote({ workspaceId: 'w', documentId: 'd' }),
      'open_sticky_note',
      { workspaceId: 'w', documentId: 'd' },
    ],
    [() => commands.setStickyNotePinned(true), 'set_sticky_note_pinned', { pinned: true }],
    [commands.closeStickyNote, 'close_sticky_note', {}],
    [auth.desktopAuthAccessToken, 'desktop_auth_access_token', {}],
  ])('sends %#: %s %j', async (call, name, args) => {
    // Scripted answers: this checks the wire, not the desktop rules behind each command.
    const host = installFakeHost({ [name]: null });
    await call();
    expect(host.calls).toEqual([{ name, args }]);
  });

  it("passes the host's rejection on with its message", async () => {
    installFakeHost({
      desktop_auth_login: () => Promise.reject(new Error('provedor indisponível')),
    });
    await expect(auth.desktopAuthLogin()).rejects.toBe('provedor indisponível');
  });

  it('delivers host events to the subscriber until it unsubscribes', async () => {
    const host = installFakeHost();
    const seen: unknown[] = [];
    const stop = await events.onOpenDocument((document) => seen.push(document));
    host.emit('desktop:open-document', { workspaceId: 'w', documentId: 'd' });
    stop();
    host.emit('desktop:open-document', { workspaceId: 'w', documentId: 'e' });
    expect(seen).toEqual([{ workspaceId: 'w', documentId: 'd' }]);
  });

  it.each([
    [null, { available: false }],
    [
      { version: '0.16.0', currentVersion: '0.15.0', date: null, body: 'Notas', rawJson: {} },
      { available: true, version: '0.16.0', notes: 'Notas' },
    ],
  ])('the update check maps %j', async (answer, expected) => {
    installFakeHost({ 'plugin:updater|check': answer });
    await expect(checkForUpdate()).resolves.toEqual(expected);
  });

  it('install without an update found stops after the check', async () => {
    const host = installFakeHost({ 'plugin:updater|check': null });
    await installUpdate();
    expect(host.calls.map((call) => call.name)).toEqual(['plugin:updater|check']);
  });

  it('install reports the download and, when it returns, asks for a restart the host refuses', async () => {
    const progress: unknown[] = [];
    const host = installFakeHost({
      'plugin:updater|check': { version: '0.16.0' },
      'plugin:updater|download_and_install': () => {
        host.emit('updater:progress', { event: 'Started', data: { contentLength: 10 } });
        host.emit('updater:progress', { event: 'Progress', data: { chunkLength: 4 } });
        host.emit('updater:progress', { event: 'Progress', data: {} });
        host.emit('updater:progress', { event: 'Finished' });
        return null;
      },
    });
    await expect(installUpdate((event) => progress.push(event))).rejects.toBe(
      'Command plugin:process|restart not allowed by ACL',
    );
    expect(progress).toEqual([
      { event: 'Started', contentLength: 10 },
      { event: 'Progress', chunkLength: 4 },
      { event: 'Finished' },
    ]);
    expect(host.calls.map((call) => call.name)).toEqual([
      'plugin:updater|check',
      'plugin:event|listen',
      'plugin:updater|download_and_install',
      'plugin:event|unlisten',
      'plugin:process|restart',
    ]);
  });

  it('hands listeners the payload and ignores hand-offs without both ids', async () => {
    const host = installFakeHost();
    const seen: unknown[] = [];
    await events.onOpenDocument((document) => seen.push(document));
    for (const payload of [null, { workspaceId: 'w' }, { workspaceId: '', documentId: 'd' }]) {
      host.emit('desktop:open-document', payload);
    }
    host.emit('desktop:open-document', { workspaceId: 'w', documentId: 'd', extra: 1 });
    expect(seen).toEqual([{ workspaceId: 'w', documentId: 'd' }]);
  });
});

describe('subscription lifecycle', () => {
  function deferred() {
    let resolve!: (stop: () => void) => void;
    let reject!: (error: Error) => void;
    const promise = new Promise<() => void>((res, rej) => {
      resolve = res;
      reject = rej;
    });
    return { promise, resolve, reject };
  }

  it('ends a subscription that completes after unmount at once', async () => {
    const pending = deferred();
    const stop = vi.fn();
    const onReady = vi.fn();
    const end = startSubscription(() => pending.promise, onReady);
    end();
    pending.resolve(stop);
    await pending.promise;
    await Promise.resolve();
    expect(stop).toHaveBeenCalledTimes(1);
    expect(onReady).not.toHaveBeenCalled();
  });

  it('keeps a live subscription until unmount, then ends it once', async () => {
    const stop = vi.fn();
    const onReady = vi.fn();
    const end = startSubscription(async () => stop, onReady);
    await vi.waitFor(() => expect(onReady).toHaveBeenCalled());
    expect(stop).not.toHaveBeenCalled();
    end();
    end();
    expect(stop).toHaveBeenCalledTimes(1);
  });

  it('ignores a failure to subscribe', async () => {
    const pending = deferred();
    const end = startSubscription(() => pending.promise);
    pending.reject(new Error('no events'));
    await expect(pending.promise).rejects.toThrow();
    expect(() => end()).not.toThrow();
  });
});

describe('loadOnce', () => {
  it('shares one load between callers and retries after a failure', async () => {
    const load = vi
      .fn()
      .mockRejectedValueOnce(new Error('chunk failed'))
      .mockResolvedValue('module');
    const get = loadOnce(load);
    await expect(Promise.all([get(), get()])).rejects.toThrow('chunk failed');
    await expect(Promise.all([get(), get()])).resolves.toEqual(['module', 'module']);
    expect(load).toHaveBeenCalledTimes(2);
  });
});

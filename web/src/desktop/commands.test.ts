import { expect, it, vi } from 'vitest';
import { syncDesktopLocale } from './commands';

const bindings = vi.hoisted(() => {
  let release = () => {};
  const loaded = new Promise<void>((resolve) => (release = resolve));
  return { invoke: vi.fn(async () => null), loaded, release: () => release() };
});

vi.mock('./host', () => ({ isDesktopHost: () => true }));
vi.mock('./bindings', () => ({
  loadCommandBindings: async () => {
    await bindings.loaded;
    return { invoke: bindings.invoke };
  },
}));

// A window still loading its bindings while another window changes the language must not
// send the language it read before.
it('reads the language to sync when the call goes out, not when it was asked for', async () => {
  let stored = 'pt-BR';
  const sent = syncDesktopLocale(() => stored);
  await Promise.resolve();
  stored = 'es';
  bindings.release();
  await sent;
  expect(bindings.invoke).toHaveBeenCalledExactlyOnceWith('sync_desktop_locale', { locale: 'es' });
});

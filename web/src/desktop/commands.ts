import { loadCommandBindings } from './bindings';
import { isDesktopHost } from './host';
import { type DesktopDocument, type DesktopSettings, readDesktopDocument } from './types';

type Args = Record<string, unknown>;

// Arguments given as a function are read once the bindings have loaded, when the call goes out.
async function hostCall<T>(name: string, args: Args | (() => Args), outside: T): Promise<T> {
  if (!isDesktopHost()) return outside;
  const { invoke } = await loadCommandBindings();
  return invoke<T>(name, typeof args === 'function' ? args() : args);
}

async function hostAction(name: string, args: Args | (() => Args) = {}): Promise<void> {
  await hostCall<unknown>(name, args, undefined);
}

export const getDesktopSettings = () =>
  hostCall<DesktopSettings | null>('get_desktop_settings', {}, null);

export const setSearchShortcut = (accelerator: string | null) =>
  hostCall<DesktopSettings | null>('set_search_shortcut', { accelerator }, null);

export const setDesktopAutostart = (enabled: boolean) =>
  hostCall<DesktopSettings | null>('set_desktop_autostart', { enabled }, null);

// A reader is read when the call goes out: a window that loads while another changes the
// language then sends the new one, not the one it found when it started.
export const syncDesktopLocale = (locale: string | (() => string)) =>
  hostAction('sync_desktop_locale', () => ({
    locale: typeof locale === 'function' ? locale() : locale,
  }));

export const showDesktopSearch = () => hostAction('show_desktop_search');

export const hideDesktopSearch = () => hostAction('hide_desktop_search');

export const openDesktopDocument = ({ workspaceId, documentId }: DesktopDocument) =>
  hostAction('open_desktop_document', { workspaceId, documentId });

export const takePendingDesktopDocument = async () =>
  readDesktopDocument(await hostCall<unknown>('take_pending_desktop_document', {}, null));

export const clearPendingDesktopDocument = () => hostAction('clear_pending_desktop_document');

export const openStickyNote = ({ workspaceId, documentId }: DesktopDocument) =>
  hostAction('open_sticky_note', { workspaceId, documentId });

export const setStickyNotePinned = (pinned: boolean) =>
  hostAction('set_sticky_note_pinned', { pinned });

export const closeStickyNote = () => hostAction('close_sticky_note');

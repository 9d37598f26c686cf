import { loadEventBindings } from './bindings';
import { isDesktopHost, type Unlisten } from './host';
import type { DesktopDocument } from './types';

export const HOST_EVENTS = {
  openDocument: 'desktop:open-document',
  createStickyNote: 'desktop:create-sticky-note',
  searchOpened: 'desktop:search-opened',
  stickyCloseRequested: 'desktop:sticky-close-requested',
} as const;

export async function listenToHost(
  event: string,
  handler: (payload: unknown) => void,
): Promise<Unlisten> {
  if (!isDesktopHost()) return () => {};
  const { listen } = await loadEventBindings();
  return listen(event, handler);
}

export const onOpenDocument = (handler: (document: DesktopDocument) => void) =>
  listenToHost(HOST_EVENTS.openDocument, (payload) => handler(payload as DesktopDocument));

export const onCreateStickyNote = (handler: () => void) =>
  listenToHost(HOST_EVENTS.createStickyNote, () => handler());

export const onSearchOpened = (handler: () => void) =>
  listenToHost(HOST_EVENTS.searchOpened, () => handler());

export const onStickyCloseRequested = (handler: () => void) =>
  listenToHost(HOST_EVENTS.stickyCloseRequested, () => handler());

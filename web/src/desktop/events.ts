import { loadEventBindings } from './bindings';
import { isDesktopHost, type Unlisten } from './host';
import { type DesktopDocument, readDesktopDocument } from './types';

export const HOST_EVENTS = {
  openDocument: 'desktop:open-document',
  createStickyNote: 'desktop:create-sticky-note',
  searchOpened: 'desktop:search-opened',
  stickyCloseRequested: 'desktop:sticky-close-requested',
  updaterProgress: 'updater:progress',
} as const;

/** Subscribes to a host event; the handler gets the event's payload. */
export async function listenToHost(
  event: string,
  handler: (payload: unknown) => void,
): Promise<Unlisten> {
  if (!isDesktopHost()) return () => {};
  const { listen } = await loadEventBindings();
  return listen(event, (message) => handler(message.payload));
}

/** Only payloads that name both a workspace and a document reach the handler. */
export const onOpenDocument = (handler: (document: DesktopDocument) => void) =>
  listenToHost(HOST_EVENTS.openDocument, (payload) => {
    const document = readDesktopDocument(payload);
    if (document) handler(document);
  });

export const onCreateStickyNote = (handler: () => void) =>
  listenToHost(HOST_EVENTS.createStickyNote, () => handler());

export const onSearchOpened = (handler: () => void) =>
  listenToHost(HOST_EVENTS.searchOpened, () => handler());

export const onStickyCloseRequested = (handler: () => void) =>
  listenToHost(HOST_EVENTS.stickyCloseRequested, () => handler());

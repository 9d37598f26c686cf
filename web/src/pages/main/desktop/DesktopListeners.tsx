import { useCallback } from 'react';
import { useNavigate } from 'react-router';
import { clearPendingDesktopDocument, takePendingDesktopDocument } from '../../../desktop/commands';
import { onCreateStickyNote, onOpenDocument } from '../../../desktop/events';
import { useHostSubscription } from '../../../desktop/subscription';
import type { DesktopDocument } from '../../../desktop/types';
import { documentPath } from '../paths';
import { useStickyNoteCreator } from './sticky-note-creation';

/**
 * The main window's share of the hand-off: a document chosen in another window opens
 * here. Subscribes first, then takes what was handed over before anyone listened.
 */
function useDocumentHandOff() {
  const navigate = useNavigate();
  const open = useCallback(
    ({ workspaceId, documentId }: DesktopDocument) =>
      navigate(documentPath(workspaceId, documentId)),
    [navigate],
  );
  const onEvent = useCallback(
    (document: DesktopDocument) => {
      void Promise.resolve(open(document)).then(() =>
        clearPendingDesktopDocument().catch(() => {}),
      );
    },
    [open],
  );
  const onListening = useCallback(() => {
    takePendingDesktopDocument().then(
      (document) => document && open(document),
      () => {},
    );
  }, [open]);
  useHostSubscription(onOpenDocument, onEvent, onListening);
}

/** Host events the signed-in main window acts on. */
export function DesktopListeners() {
  const { createStickyNote } = useStickyNoteCreator();
  useDocumentHandOff();
  useHostSubscription(onCreateStickyNote, () => void createStickyNote());
  return null;
}

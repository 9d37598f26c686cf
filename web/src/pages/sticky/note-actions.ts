import { useCallback, useRef, useState } from 'react';
import { closeStickyNote, openDesktopDocument, setStickyNotePinned } from '../../desktop/commands';
import { onStickyCloseRequested } from '../../desktop/events';
import { isDesktopHost } from '../../desktop/host';
import { useHostSubscription } from '../../desktop/subscription';
import { useTexts } from '../../i18n/useTexts';
import { useNotice } from '../../ui/notices';
import type { NoteEditor } from './note-editor';
import type { StickyParams } from './sticky-params';

/** Close saves first and keeps the window when it cannot. */
function useCloseRoutine(editor: NoteEditor) {
  const closingNow = useRef(false);
  const [closing, setClosing] = useState(false);
  const [closeError, setCloseError] = useState(false);
  const close = useCallback(async () => {
    if (closingNow.current) return;
    closingNow.current = true;
    setClosing(true);
    setCloseError(false);
    try {
      if (editor.editable) await editor.flush();
      if (isDesktopHost()) {
        // The host destroys this window; until then nothing may be changed.
        await closeStickyNote();
        return;
      }
      window.close();
    } catch {
      setCloseError(true);
    }
    closingNow.current = false;
    setClosing(false);
  }, [editor]);
  useHostSubscription(onStickyCloseRequested, () => void close());
  return { closing, closeError, close: () => void close() };
}

/** The window is replaced by one in the new state, so nothing unsaved may remain. */
function usePinRoutine(initial: boolean, editor: NoteEditor) {
  const { t } = useTexts();
  const { notify } = useNotice();
  const [pinned, setPinned] = useState(initial);
  const togglePin = async () => {
    const next = !pinned;
    try {
      await editor.flush();
    } catch {
      notify(t('desktop.stickyPinError'));
      return;
    }
    setPinned(next);
    try {
      await setStickyNotePinned(next);
    } catch {
      setPinned(!next);
      notify(t('desktop.stickyPinError'));
    }
  };
  return { pinned, togglePin: () => void togglePin() };
}

export function useNoteActions(params: StickyParams, editor: NoteEditor) {
  const { t } = useTexts();
  const { notify } = useNotice();
  const openPage = () => {
    openDesktopDocument(params).catch(() => notify(t('desktop.openError')));
  };
  return { ...useCloseRoutine(editor), ...usePinRoutine(params.pinned, editor), openPage };
}

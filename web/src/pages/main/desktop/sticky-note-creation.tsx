import { useQueryClient } from '@tanstack/react-query';
import {
  type ReactNode,
  createContext,
  useCallback,
  useContext,
  useMemo,
  useRef,
  useState,
} from 'react';
import type { DocumentMeta } from '../../../api/contracts';
import { errorText } from '../../../api/error-text';
import { createPage, fetchWorkspaces, queryKeys } from '../../../api/queries';
import { openStickyNote } from '../../../desktop/commands';
import { readLastWorkspace } from '../../../desktop/last-workspace';
import { useTexts } from '../../../i18n/useTexts';
import { useNotice } from '../../../ui/notices';
import { effectiveWorkspace } from '../effective-workspace';

interface StickyNoteCreator {
  createStickyNote(): Promise<void>;
  /** A creation is under way; a second one is ignored meanwhile. */
  busy: boolean;
}

const StickyNoteContext = createContext<StickyNoteCreator | null>(null);

export function useStickyNoteCreator(): StickyNoteCreator {
  const creator = useContext(StickyNoteContext);
  if (!creator) throw new Error('useStickyNoteCreator must be used inside StickyNoteCreation');
  return creator;
}

/**
 * Creates a page in the remembered workspace (else the first) and opens it as a sticky
 * note; shared by the tray's event and the settings card's button, one at a time.
 */
export function StickyNoteCreation({ children }: { children: ReactNode }) {
  const queryClient = useQueryClient();
  const { notify } = useNotice();
  const { t, language } = useTexts();
  const underWay = useRef(false);
  const [busy, setBusy] = useState(false);

  const createStickyNote = useCallback(async () => {
    if (underWay.current) return;
    underWay.current = true;
    setBusy(true);
    try {
      const workspaces = await queryClient.ensureQueryData({
        queryKey: queryKeys.workspaces(),
        queryFn: ({ signal }) => fetchWorkspaces(signal),
      });
      const workspace = effectiveWorkspace(workspaces, readLastWorkspace());
      if (!workspace) return notify(t('desktop.stickyNoWorkspace'));
      if (workspace.role !== 'owner' && workspace.role !== 'editor') {
        return notify(t('desktop.stickyNoEdit'));
      }
      const when = new Intl.DateTimeFormat(language, { dateStyle: 'short', timeStyle: 'short' });
      const page = await createPage(
        workspace.id,
        `${t('desktop.stickyTitle')} · ${when.format(new Date())}`,
      );
      const documentsKey = queryKeys.documents(workspace.id);
      queryClient.setQueryData<DocumentMeta[]>(documentsKey, (list) => [...(list ?? []), page]);
      void queryClient.invalidateQueries({ queryKey: documentsKey, exact: true });
      await openStickyNote({ workspaceId: workspace.id, documentId: page.id });
    } catch (error) {
      notify(errorText(error, t('desktop.stickyCreateError')), 'error');
    } finally {
      underWay.current = false;
      setBusy(false);
    }
  }, [queryClient, notify, t, language]);

  const value = useMemo(() => ({ createStickyNote, busy }), [createStickyNote, busy]);
  return <StickyNoteContext.Provider value={value}>{children}</StickyNoteContext.Provider>;
}

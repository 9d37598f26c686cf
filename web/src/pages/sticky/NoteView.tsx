import { useQueryClient } from '@tanstack/react-query';
import { type ReactNode, useEffect, useRef, useState, useSyncExternalStore } from 'react';
import type { DocumentMeta, PageContent } from '../../api/contracts';
import { errorText } from '../../api/error-text';
import { ApiRequestError } from '../../api/errors';
import { useAuth } from '../../auth/auth-context';
import { fetchPageContent, savePageContent } from '../../api/queries';
import type { TextKey } from '../../i18n/texts/pt-BR';
import { useTexts } from '../../i18n/useTexts';
import { CloseIcon, ExternalLinkIcon, InfoIcon, PinIcon, PinOffIcon } from '../../ui/icons';
import { Tooltip } from '../../ui/tooltip';
import { NoteEditor, type NoteStatus } from './note-editor';
import { noteSaveRequest, stickyContentKey } from './note-queries';
import { useNoteActions } from './note-actions';
import type { StickyParams } from './sticky-params';
import { UnavailableView } from './UnavailableView';

const STATUS_LABELS: Record<NoteStatus, TextKey> = {
  saved: 'common.saved',
  saving: 'common.saving',
  dirty: 'desktop.stickyDirty',
  conflict: 'desktop.stickyConflictStatus',
  error: 'desktop.stickySaveError',
  loading: 'common.loading',
};

export const isAccessLost = (error: unknown, statuses: number[]) =>
  error instanceof ApiRequestError && statuses.includes(error.status);

interface NoteProps {
  params: StickyParams;
  document: DocumentMeta;
  content: PageContent;
}

/** The note's editor, started once for this window from the metadata and content at hand. */
function useNoteEditor({ params, document, content }: NoteProps) {
  const queryClient = useQueryClient();
  const author = useAuth().user?.sub;
  const latestDocument = useRef(document);
  latestDocument.current = document;
  const [editor] = useState(() => {
    const key = stickyContentKey(params.workspaceId, params.documentId);
    const remember = (stored: PageContent) => {
      // A window that shows the note again starts from what the server holds now.
      queryClient.setQueryData(key, stored);
      return stored;
    };
    return new NoteEditor({
      documentId: params.documentId,
      editable: document.permission !== 'view',
      content,
      author,
      save: async (text, baseRevision) =>
        remember(
          await savePageContent(
            params.workspaceId,
            noteSaveRequest(latestDocument.current, content, text, baseRevision),
          ),
        ),
      reload: async () => remember(await fetchPageContent(params.workspaceId, params.documentId)),
    });
  });
  useEffect(() => {
    editor.activate();
    return () => editor.dispose();
  }, [editor]);
  const state = useSyncExternalStore(editor.subscribe, editor.getState);
  return { editor, state };
}

export function NoteSession(props: NoteProps) {
  const { t } = useTexts();
  const { editor, state } = useNoteEditor(props);
  if (isAccessLost(state.error, [401, 403])) {
    return <UnavailableView message={t('desktop.stickyUnavailable')} />;
  }
  return <Note {...props} editor={editor} />;
}

function useSaveShortcut(editor: NoteEditor) {
  useEffect(() => {
    const onKeyDown = (event: KeyboardEvent) => {
      if (!(event.ctrlKey || event.metaKey) || event.altKey || event.key.toLowerCase() !== 's') {
        return;
      }
      event.preventDefault();
      editor.flush().catch(() => {
        // The status shows the failure.
      });
    };
    document.addEventListener('keydown', onKeyDown);
    return () => document.removeEventListener('keydown', onKeyDown);
  }, [editor]);
}

/** Focus in the text, caret after it, when the note opens. */
function useInitialFocus() {
  const textArea = useRef<HTMLTextAreaElement>(null);
  useEffect(() => {
    const area = textArea.current;
    if (!area) return;
    area.focus();
    area.setSelectionRange(area.value.length, area.value.length);
  }, []);
  return textArea;
}

/**
 * The offer of a draft. It shows with the note, focus already in the text: an alert, announced
 * as it appears, where a status region would only announce later changes.
 */
function DraftBanner({ editor, onDone }: { editor: NoteEditor; onDone: () => void }) {
  const { t } = useTexts();
  const choose = (choice: () => void) => () => {
    choice();
    onDone();
  };
  return (
    <div className="sticky-banner" role="alert">
      <InfoIcon size={18} />
      <p>{t('desktop.stickyDraftFound')}</p>
      <div className="sticky-banner-actions">
        <button type="button" className="button small" onClick={choose(() => editor.useDraft())}>
          {t('desktop.stickyUseDraft')}
        </button>
        <button
          type="button"
          className="button small"
          onClick={choose(() => editor.discardDraft())}
        >
          {t('desktop.stickyDiscardDraft')}
        </button>
      </div>
    </div>
  );
}

function IconButton({
  label,
  onClick,
  disabled,
  pressed,
  children,
}: {
  label: string;
  onClick: () => void;
  disabled: boolean;
  pressed?: boolean;
  children: ReactNode;
}) {
  return (
    <Tooltip label={label}>
      <button
        type="button"
        className="icon-button"
        aria-label={label}
        aria-pressed={pressed}
        disabled={disabled}
        onClick={onClick}
      >
        {children}
      </button>
    </Tooltip>
  );
}

function Note({ params, document, editor }: NoteProps & { editor: NoteEditor }) {
  const { t } = useTexts();
  const state = useSyncExternalStore(editor.subscribe, editor.getState);
  const { closing, closeError, close, pinned, togglePin, openPage } = useNoteActions(
    params,
    editor,
  );
  useSaveShortcut(editor);
  const textArea = useInitialFocus();
  // For buttons that go away once pressed (banner, retry, reload): focus would fall to the body.
  const backToText = () => textArea.current?.focus();
  const { status } = state;
  const readOnly = !editor.editable || status === 'conflict' || status === 'loading' || closing;

  return (
    <main className="sticky">
      <h1 className="visually-hidden">{document.title?.trim() || t('desktop.stickyTitle')}</h1>
      {!editor.editable && <p className="sticky-badge">{t('desktop.stickyReadOnly')}</p>}
      {state.staleDraft !== null && <DraftBanner editor={editor} onDone={backToText} />}
      <textarea
        ref={textArea}
        className="sticky-text"
        value={state.text}
        onChange={(event) => editor.change(event.target.value)}
        placeholder={t('desktop.stickyPlaceholder')}
        aria-label={t('desktop.stickyPlaceholder')}
        spellCheck
        readOnly={readOnly}
      />
      {status === 'error' && (
        <p className="sticky-alert" role="alert">
          {errorText(state.error, t('desktop.stickySaveError'))}
        </p>
      )}
      {status === 'conflict' && (
        <p className="sticky-alert" role="alert">
          {t('desktop.stickyConflict')}
        </p>
      )}
      {closeError && (
        <p className="sticky-alert" role="alert">
          {t('desktop.stickyCloseError')}
        </p>
      )}
      <footer className="sticky-footer">
        <p className={`sticky-status is-${status}`} role="status">
          <span className="sticky-status-dot" aria-hidden="true" />
          {t(STATUS_LABELS[status])}
        </p>
        {status === 'error' && (
          <button
            type="button"
            className="button small"
            onClick={() => {
              void editor.flush().catch(() => {});
              backToText();
            }}
          >
            {t('common.retry')}
          </button>
        )}
        {status === 'conflict' && (
          <button
            type="button"
            className="button small"
            onClick={() => {
              void editor.reload();
              backToText();
            }}
          >
            {t('desktop.stickyReload')}
          </button>
        )}
        <div className="sticky-actions">
          <IconButton label={t('desktop.stickyOpenPage')} disabled={closing} onClick={openPage}>
            <ExternalLinkIcon size={18} />
          </IconButton>
          <IconButton
            label={t(pinned ? 'desktop.stickyUnpin' : 'desktop.stickyPin')}
            pressed={pinned}
            disabled={closing}
            onClick={togglePin}
          >
            {pinned ? <PinOffIcon size={18} /> : <PinIcon size={18} />}
          </IconButton>
          <IconButton label={t('desktop.stickyClose')} disabled={closing} onClick={close}>
            <CloseIcon size={18} />
          </IconButton>
        </div>
      </footer>
    </main>
  );
}

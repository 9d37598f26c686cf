import { useEffect } from 'react';
import { errorText } from '../../api/error-text';
import { useDocuments } from '../../api/queries';
import { useAuth } from '../../auth/auth-context';
import { useFollowHostUser } from '../../auth/follow-host-user';
import { useTexts } from '../../i18n/useTexts';
import { useStickyContent } from './note-queries';
import { isAccessLost, NoteSession } from './NoteView';
import { readStickyParams, type StickyParams } from './sticky-params';
import { StickySplash, UnavailableView } from './UnavailableView';
import './sticky.css';

const params = readStickyParams();

/** The window title follows the page's title; the host copies it to the window. */
function useDocumentTitle(title: string | null | undefined) {
  const { t } = useTexts();
  const shown = title?.trim() || t('desktop.stickyTitle');
  useEffect(() => {
    document.title = shown;
  }, [shown]);
}

function StickyNote({ params }: { params: StickyParams }) {
  const { t } = useTexts();
  const documents = useDocuments(params.workspaceId);
  const meta = documents.data?.find((candidate) => candidate.id === params.documentId);
  const usable = !!meta && !meta.deletedAt && meta.kind === 'page';
  const content = useStickyContent(params.workspaceId, params.documentId, usable);
  useDocumentTitle(usable ? meta.title : null);

  const unavailable = <UnavailableView message={t('desktop.stickyUnavailable')} />;
  // A list that failed to refresh still holds the document; the note stays open.
  if (documents.isError && !documents.data) return unavailable;
  if (documents.isPending) return <StickySplash />;
  if (!usable) return unavailable;
  if (content.isError) {
    if (isAccessLost(content.error, [401, 403, 404])) return unavailable;
    return <UnavailableView message={errorText(content.error, t('desktop.stickyLoadError'))} />;
  }
  if (content.isPending) return <StickySplash />;
  return <NoteSession params={params} document={meta} content={content.data} />;
}

function DocumentTitle() {
  useDocumentTitle(null);
  return null;
}

/** The sticky note window: a sign-in gate around the note. */
export function StickyPage({ stickyParams = params }: { stickyParams?: StickyParams }) {
  const { isLoading, user, authHeadersReady } = useAuth();
  const { t } = useTexts();
  // A note kept open across a sign-out or a change of user catches up when it gets the focus.
  useFollowHostUser();
  let gate = null;
  if (isLoading || (user && !authHeadersReady)) gate = <StickySplash />;
  else if (!user) gate = <UnavailableView message={t('desktop.stickySignIn')} />;
  else if (!stickyParams.workspaceId || !stickyParams.documentId) {
    gate = <UnavailableView message={t('desktop.stickyUnavailable')} />;
  }
  if (!gate) return <StickyNote params={stickyParams} />;
  return (
    <>
      <DocumentTitle />
      {gate}
    </>
  );
}

import { useEffect, useMemo, useRef } from 'react';
import { useParams } from 'react-router';
import { useDocuments, usePageContent } from '../../api/queries';
import { useTexts } from '../../i18n/useTexts';
import { ErrorState } from '../../ui/ErrorState';
import { InlineLoading } from '../../ui/InlineLoading';
import { sanitizePageHtml } from './sanitize-html';

function PageBody({ workspaceId, documentId }: { workspaceId: string; documentId: string }) {
  const { t } = useTexts();
  const content = usePageContent(workspaceId, documentId);
  const html = useMemo(
    () => (content.data ? sanitizePageHtml(content.data.html) : ''),
    [content.data],
  );
  if (content.isPending) return <InlineLoading message={t('common.loading')} />;
  // Only a first read that failed: one read again keeps what is shown.
  if (content.isLoadingError) {
    return <ErrorState error={content.error} onRetry={() => void content.refetch()} />;
  }
  return <div className="page-content" dangerouslySetInnerHTML={{ __html: html }} />;
}

/**
 * The workspace's documents, read again once when they lack the one asked for: a list
 * loaded a moment ago does not know a document created or shared since.
 */
function useDocumentsWith(workspaceId: string, documentId: string) {
  const documents = useDocuments(workspaceId);
  const { refetch } = documents;
  const key = `${workspaceId}/${documentId}`;
  const askedFor = useRef<string | null>(null);
  const missing =
    documents.isSuccess && !documents.data.some((candidate) => candidate.id === documentId);
  useEffect(() => {
    if (!missing || askedFor.current === key) return;
    askedFor.current = key;
    void refetch();
  }, [missing, key, refetch]);
  // Read on every render: the query re-renders only for what the last render read.
  const fetching = documents.isFetching;
  const checking = missing && (askedFor.current !== key || fetching);
  return { documents, checking };
}

export default function DocumentPage() {
  const { workspaceId = '', documentId = '' } = useParams();
  const { t, tr } = useTexts();
  const { documents, checking } = useDocumentsWith(workspaceId, documentId);

  if (documents.isPending || checking) return <InlineLoading message={t('common.loading')} />;
  const document = documents.data?.find((candidate) => candidate.id === documentId);
  // A list read again that failed keeps the document shown; without it, the failure is the
  // answer, not that the document does not exist.
  if (documents.isError && !document) {
    return <ErrorState error={documents.error} onRetry={() => void documents.refetch()} />;
  }
  if (!document || document.deletedAt) {
    return (
      <p role="alert">{tr('Este documento não existe, foi excluído ou você não tem acesso.')}</p>
    );
  }

  return (
    <article className="document" aria-labelledby="document-title">
      <h1 id="document-title">{document.title?.trim() || tr('Sem título')}</h1>
      {document.kind === 'page' ? (
        <PageBody key={document.id} workspaceId={workspaceId} documentId={document.id} />
      ) : (
        <p className="muted">{tr('Quadros e coleções ainda não podem ser abertos aqui.')}</p>
      )}
    </article>
  );
}

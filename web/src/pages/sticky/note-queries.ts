import { useQuery } from '@tanstack/react-query';
import {
  PAGE_CONTENT_FORMAT,
  type DocumentMeta,
  type PageContent,
  type PageContentSave,
} from '../../api/contracts';
import { fetchPageContent } from '../../api/queries';
import { textToDocumentTree, textToHtml } from './note-text';

export const stickyContentKey = (workspaceId: string, documentId: string) =>
  ['desktop-sticky-content', workspaceId, documentId] as const;

/** The note's content, read once: never retried, never refreshed by itself. */
export function useStickyContent(workspaceId: string, documentId: string, enabled: boolean) {
  return useQuery({
    queryKey: stickyContentKey(workspaceId, documentId),
    queryFn: ({ signal }) => fetchPageContent(workspaceId, documentId, signal),
    enabled,
    retry: false,
    staleTime: Infinity,
    refetchOnMount: false,
    refetchOnReconnect: false,
    refetchOnWindowFocus: false,
  });
}

/** The save of a note's text over a base revision, in the page format. */
export function noteSaveRequest(
  document: DocumentMeta,
  content: PageContent,
  text: string,
  baseRevision: number,
): PageContentSave {
  return {
    baseRevision,
    payload: {
      format: PAGE_CONTENT_FORMAT,
      formatVersion: 1,
      documentId: document.id,
      // The list may leave these out; the content read carries the same values.
      generation: document.generation ?? content.generation,
      schemaVersion: document.contentSchemaVersion ?? content.schemaVersion,
      html: textToHtml(text),
      json: textToDocumentTree(text),
    },
  };
}

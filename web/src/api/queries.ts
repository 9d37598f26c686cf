import { useQuery } from '@tanstack/react-query';
import { apiRequest } from './client';
import {
  documentListSchema,
  documentSchema,
  memberListSchema,
  type PageContentSave,
  pageContentSaveSchema,
  pageContentSchema,
  parseContract,
  searchPageSchema,
  workspaceListSchema,
} from './contracts';

const segment = encodeURIComponent;

export const queryKeys = {
  workspaces: () => ['workspaces'] as const,
  documents: (workspaceId: string) => ['workspaces', workspaceId, 'documents'] as const,
  pageContent: (workspaceId: string, documentId: string) =>
    ['workspaces', workspaceId, 'documents', documentId, 'page-content'] as const,
  members: (workspaceId: string) => ['workspaces', workspaceId, 'members'] as const,
  search: (workspaceId: string, query: string, parameters: string) =>
    ['workspaces', workspaceId, 'search', query, parameters] as const,
};

export async function fetchWorkspaces(signal?: AbortSignal) {
  const data = await apiRequest('/workspaces', { signal });
  return parseContract(workspaceListSchema, data, 'espaços').workspaces;
}

export async function fetchDocuments(workspaceId: string, signal?: AbortSignal) {
  const data = await apiRequest(`/workspaces/${segment(workspaceId)}/documents`, { signal });
  return parseContract(documentListSchema, data, 'documentos').documents;
}

/** A new top-level page, visible only to those it is shared with. */
export async function createPage(workspaceId: string, title: string) {
  const data = await apiRequest(`/workspaces/${segment(workspaceId)}/documents`, {
    method: 'POST',
    body: { title, kind: 'page', parentId: null, visibility: 'restricted' },
  });
  return parseContract(documentSchema, data, 'documento');
}

const pageContentPath = (workspaceId: string, documentId: string) =>
  `/workspaces/${segment(workspaceId)}/documents/${segment(documentId)}/page-content`;

export async function fetchPageContent(
  workspaceId: string,
  documentId: string,
  signal?: AbortSignal,
) {
  const data = await apiRequest(pageContentPath(workspaceId, documentId), { signal });
  return parseContract(pageContentSchema, data, 'conteúdo da página');
}

/** Saves a page's content as a new revision; the answer is the content as stored. */
export async function savePageContent(workspaceId: string, save: PageContentSave) {
  const body = parseContract(pageContentSaveSchema, save, 'conteúdo a salvar');
  const path = pageContentPath(workspaceId, body.payload.documentId);
  const data = await apiRequest(path, { method: 'PUT', body });
  return parseContract(pageContentSchema, data, 'conteúdo da página');
}

export async function fetchMembers(workspaceId: string, signal?: AbortSignal) {
  const data = await apiRequest(`/workspaces/${segment(workspaceId)}/members`, { signal });
  return parseContract(memberListSchema, data, 'membros').members;
}

export async function fetchSearchPage(
  workspaceId: string,
  parameters: URLSearchParams,
  signal?: AbortSignal,
) {
  const data = await apiRequest(`/workspaces/${segment(workspaceId)}/search?${parameters}`, {
    signal,
  });
  return parseContract(searchPageSchema, data, 'busca');
}

export function useWorkspaces() {
  return useQuery({
    queryKey: queryKeys.workspaces(),
    queryFn: ({ signal }) => fetchWorkspaces(signal),
  });
}

export function useDocuments(workspaceId: string) {
  return useQuery({
    queryKey: queryKeys.documents(workspaceId),
    queryFn: ({ signal }) => fetchDocuments(workspaceId, signal),
  });
}

export function usePageContent(workspaceId: string, documentId: string, enabled = true) {
  return useQuery({
    queryKey: queryKeys.pageContent(workspaceId, documentId),
    queryFn: ({ signal }) => fetchPageContent(workspaceId, documentId, signal),
    enabled,
  });
}

export function useMembers(workspaceId: string) {
  return useQuery({
    queryKey: queryKeys.members(workspaceId),
    queryFn: ({ signal }) => fetchMembers(workspaceId, signal),
  });
}

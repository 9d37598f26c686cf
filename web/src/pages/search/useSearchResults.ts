import { useInfiniteQuery } from '@tanstack/react-query';
import { type SearchPage } from '../../api/contracts';
import { fetchSearchPage, queryKeys } from '../../api/queries';
import { pageParameters, searchable } from './search-model';

export const SEARCH_FRESH_MS = 10_000;

/**
 * The loaded pages of one search, a page at a time. Each query and filter set is cached
 * for 10 seconds; while a new one loads, the previous results stay on screen, but only those
 * of the same workspace (a row is opened in the workspace chosen now); a search that is no
 * longer wanted is cancelled.
 */
export function useSearchResults(
  workspaceId: string | null,
  query: string,
  parameters: URLSearchParams,
) {
  const trimmed = query.trim();
  const key = parameters.toString();
  return useInfiniteQuery({
    queryKey: queryKeys.search(workspaceId ?? '', trimmed, key),
    queryFn: ({ pageParam, signal }) =>
      fetchSearchPage(workspaceId ?? '', pageParameters(parameters, pageParam), signal),
    initialPageParam: 0,
    getNextPageParam: (last: SearchPage, pages: SearchPage[]) =>
      last.hasMore ? pages.reduce((total, page) => total + page.results.length, 0) : undefined,
    enabled: workspaceId !== null && searchable(trimmed),
    staleTime: SEARCH_FRESH_MS,
    placeholderData: (previous, previousQuery) =>
      previousQuery?.queryKey[1] === (workspaceId ?? '') ? previous : undefined,
  });
}

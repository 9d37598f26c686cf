import {
  type KeyboardEvent,
  type RefObject,
  useDeferredValue,
  useEffect,
  useMemo,
  useState,
} from 'react';
import type { SearchPage, Workspace } from '../../api/contracts';
import { useDocuments, useMembers } from '../../api/queries';
import { useTexts } from '../../i18n/useTexts';
import { CloseIcon, SearchIcon } from '../../ui/icons';
import { DRAG_REGION } from '../../desktop/window-drag';
import { SearchFilterBar } from './SearchFilters';
import { LOAD_MORE_ID, RESULTS_ID, SearchResults, rowId } from './SearchResults';
import {
  type SearchFilters,
  activeFilterCount,
  clampIndex,
  rowCount,
  searchParameters,
  searchable,
  stepIndex,
  summaryWord,
} from './search-model';
import { useSearchResults } from './useSearchResults';

type Result = SearchPage['results'][number];

export const SEARCH_DEBOUNCE_MS = 150;

/**
 * The query the search runs with: the field's deferred value, and while it is long enough
 * to search, only once typing has paused, so a word typed letter by letter costs one request.
 */
function useSettledQuery(query: string): string {
  const deferred = useDeferredValue(query);
  const [settled, setSettled] = useState(deferred);
  useEffect(() => {
    if (!searchable(deferred)) return setSettled(deferred);
    const timer = window.setTimeout(() => setSettled(deferred), SEARCH_DEBOUNCE_MS);
    return () => window.clearTimeout(timer);
  }, [deferred]);
  return searchable(deferred) ? settled : deferred;
}

export interface PaletteState {
  query: string;
  filters: SearchFilters;
  activeIndex: number;
  openError: boolean;
}

interface Props {
  state: PaletteState;
  update(change: Partial<PaletteState>): void;
  workspace: Workspace;
  workspaces: Workspace[];
  onWorkspace(workspaceId: string): void;
  onOpen(result: Result): void;
  onClose(): void;
  field: RefObject<HTMLInputElement | null>;
}

/** The search field, its filters and the results, in the quick search window's variant. */
export function SearchPalette({ state, update, workspace, field, ...props }: Props) {
  const { t, tr } = useTexts();
  const query = useSettledQuery(state.query);
  const { filters } = state;
  // The period's instant is taken when the query or the filters change, not on every render.
  const parameters = useMemo(() => searchParameters(query, filters, Date.now()), [query, filters]);
  const search = useSearchResults(workspace.id, query, parameters);
  const documents = useDocuments(workspace.id);
  const members = useMembers(workspace.id);

  const pages = searchable(query) ? (search.data?.pages ?? []) : [];
  const results = pages.flatMap((page) => page.results);
  const hasMore = pages.at(-1)?.hasMore ?? false;
  const rows = rowCount(results.length, hasMore);
  const activeIndex = clampIndex(state.activeIndex, rows);
  const activeId =
    rows === 0
      ? undefined
      : activeIndex < results.length
        ? rowId(results[activeIndex])
        : LOAD_MORE_ID;

  const loadMore = () => {
    if (!search.isFetchingNextPage) void search.fetchNextPage();
    field.current?.focus();
  };

  // A failed next page is asked for again; otherwise the loaded pages are searched again.
  // The button goes once that works: the field keeps focus for the keys.
  const retry = () => {
    void (search.isFetchNextPageError ? search.fetchNextPage() : search.refetch());
    field.current?.focus();
  };

  const onKeyDown = (event: KeyboardEvent<HTMLInputElement>) => {
    if (event.key === 'ArrowDown' || event.key === 'ArrowUp') {
      event.preventDefault();
      update({ activeIndex: stepIndex(activeIndex, rows, event.key === 'ArrowDown' ? 1 : -1) });
    } else if (event.key === 'Enter') {
      event.preventDefault();
      if (hasMore && activeIndex === results.length) loadMore();
      else if (results[activeIndex]) props.onOpen(results[activeIndex]);
    }
  };

  const showToolbar = state.query !== '' || activeFilterCount(filters) > 0;
  const summary =
    searchable(query) && pages.length > 0
      ? `${results.length} ${tr(summaryWord(results.length, hasMore))}`
      : null;

  return (
    <>
      <div className="search-bar" {...DRAG_REGION}>
        <SearchIcon />
        <input
          ref={field}
          id="tovira-global-search"
          type="search"
          className="search-field"
          placeholder={t('desktop.searchPlaceholder')}
          aria-label={t('desktop.searchPlaceholder')}
          autoComplete="off"
          spellCheck={false}
          role="combobox"
          aria-expanded={rows > 0}
          aria-controls={RESULTS_ID}
          aria-autocomplete="list"
          aria-activedescendant={activeId}
          value={state.query}
          onChange={(event) => update({ query: event.target.value, activeIndex: 0 })}
          onKeyDown={onKeyDown}
        />
        {search.isFetching && (
          <span className="spinner" role="status" aria-label={t('common.loading')} />
        )}
        {state.query !== '' && (
          <button
            type="button"
            className="icon-button"
            aria-label={t('desktop.searchClear')}
            onClick={() => {
              update({ query: '', activeIndex: 0 });
              field.current?.focus();
            }}
          >
            <CloseIcon size={16} />
          </button>
        )}
        <span className="search-divider" aria-hidden="true" />
        <WorkspaceChoice
          workspace={workspace}
          workspaces={props.workspaces}
          onChoose={props.onWorkspace}
        />
        <button
          type="button"
          className="icon-button"
          aria-label={t('desktop.searchClose')}
          onClick={props.onClose}
        >
          <CloseIcon />
        </button>
      </div>
      {state.openError && (
        <p className="alert error search-open-error" role="alert">
          {t('desktop.openError')}
        </p>
      )}
      {showToolbar && (
        <SearchFilterBar
          filters={filters}
          onChange={(change) => update({ filters: { ...filters, ...change }, activeIndex: 0 })}
          members={members.data}
          summary={summary}
        />
      )}
      <SearchResults
        query={query}
        results={results}
        documents={documents.data ?? []}
        hasMore={hasMore}
        activeIndex={activeIndex}
        loadingFirst={search.isFetching && !search.isFetchingNextPage}
        loadingMore={search.isFetchingNextPage}
        error={search.isError ? search.error : null}
        onRetry={retry}
        onActivate={(index) => update({ activeIndex: index })}
        onOpen={props.onOpen}
        onLoadMore={loadMore}
      />
      <footer className="search-footer">
        <span>
          <kbd>↑</kbd>
          <kbd>↓</kbd> {tr('navegar')}
        </span>
        <span>
          <kbd>↵</kbd> {t('desktop.searchFooterOpen')}
        </span>
        <span>{tr('Esc fechar')}</span>
      </footer>
    </>
  );
}

function WorkspaceChoice({
  workspace,
  workspaces,
  onChoose,
}: {
  workspace: Workspace;
  workspaces: Workspace[];
  onChoose(workspaceId: string): void;
}) {
  const { t } = useTexts();
  if (workspaces.length <= 1) return <span className="search-space-label">{workspace.name}</span>;
  return (
    <select
      className="select search-space"
      aria-label={t('desktop.searchSpace')}
      title={workspace.name}
      value={workspace.id}
      onChange={(event) => onChoose(event.target.value)}
    >
      {workspaces.map((entry) => (
        <option key={entry.id} value={entry.id}>
          {entry.name}
        </option>
      ))}
    </select>
  );
}

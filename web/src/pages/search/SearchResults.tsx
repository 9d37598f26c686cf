import { useEffect } from 'react';
import type { DocumentMeta, SearchPage } from '../../api/contracts';
import { errorText } from '../../api/error-text';
import { useTexts } from '../../i18n/useTexts';
import { BoardIcon, PageIcon, TableIcon } from '../../ui/icons';
import { ancestorTitles, highlight, searchable } from './search-model';

type Result = SearchPage['results'][number];

export const RESULTS_ID = 'tovira-search-results';
export const LOAD_MORE_ID = 'search-load-more';
export const rowId = (result: Result) => `search-hit-${result.document.id}`;

const KIND_LABELS = { page: 'Página', collection: 'Coleção', board: 'Quadro' } as const;

function Highlighted({ text, query }: { text: string; query: string }) {
  return (
    <>
      {highlight(text, query).map((piece, index) =>
        piece.match ? <mark key={index}>{piece.text}</mark> : piece.text,
      )}
    </>
  );
}

function KindIcon({ document }: { document: DocumentMeta }) {
  if (document.icon) return <span aria-hidden="true">{document.icon}</span>;
  if (document.kind === 'collection') return <TableIcon />;
  if (document.kind === 'board') return <BoardIcon />;
  return <PageIcon />;
}

interface Props {
  query: string;
  results: Result[];
  documents: DocumentMeta[];
  hasMore: boolean;
  activeIndex: number;
  loadingFirst: boolean;
  loadingMore: boolean;
  error: unknown;
  onRetry(): void;
  onActivate(index: number): void;
  onOpen(result: Result): void;
  onLoadMore(): void;
}

function SearchError({
  error,
  onRetry,
  className,
}: {
  error: unknown;
  onRetry(): void;
  className: string;
}) {
  const { tr } = useTexts();
  return (
    <div className={className} role="alert">
      <p className="search-error-title">{tr('Não foi possível buscar')}</p>
      <p>{errorText(error)}</p>
      <button type="button" className="button small" onClick={onRetry}>
        {tr('Tentar novamente')}
      </button>
    </div>
  );
}

/**
 * The results list: idle, too short, failed, loading, the rows or nothing found. A search
 * that fails with rows on screen (the next page, a refresh) keeps them and says so below.
 */
export function SearchResults(props: Props) {
  const { tr, t } = useTexts();
  const { query, results, hasMore, activeIndex } = props;
  const trimmed = query.trim();
  const activeId =
    activeIndex < results.length ? rowId(results[activeIndex]) : hasMore ? LOAD_MORE_ID : null;

  useEffect(() => {
    if (activeId) document.getElementById(activeId)?.scrollIntoView?.({ block: 'nearest' });
  }, [activeId]);

  if (!trimmed) {
    return (
      <div id={RESULTS_ID} className="search-idle">
        <p className="search-idle-title">{t('desktop.searchIdleTitle')}</p>
        <p className="muted">{t('desktop.searchIdleHint')}</p>
      </div>
    );
  }

  let body;
  if (!searchable(trimmed)) {
    body = (
      <p className="search-note">{tr('Digite ao menos 2 caracteres para buscar documentos.')}</p>
    );
  } else if (props.error && results.length === 0) {
    body = <SearchError className="search-note" error={props.error} onRetry={props.onRetry} />;
  } else if (props.loadingFirst && results.length === 0) {
    body = <p className="search-note">{tr('Buscando documentos…')}</p>;
  } else if (results.length === 0) {
    body = (
      <p className="search-note">
        {tr('Nenhum documento para')} <strong>“{trimmed}”</strong> {tr('com os filtros atuais.')}
      </p>
    );
  } else {
    body = (
      <div role="group" aria-label={tr('Documentos')}>
        {results.map((result, index) => (
          <ResultRow key={result.document.id} {...props} result={result} index={index} />
        ))}
        {hasMore && (
          <div
            id={LOAD_MORE_ID}
            role="option"
            aria-selected={activeIndex === results.length}
            className={activeIndex === results.length ? 'search-row active' : 'search-row'}
            onMouseEnter={() => props.onActivate(results.length)}
            onMouseDown={(event) => event.preventDefault()}
            onClick={props.onLoadMore}
          >
            <span className="search-row-text">
              <span className="search-row-title">
                {props.loadingMore
                  ? tr('Carregando mais resultados…')
                  : tr('Carregar mais resultados')}
              </span>
              <span className="search-row-path">
                {tr('Continuar a busca a partir desta página.')}
              </span>
            </span>
          </div>
        )}
      </div>
    );
  }

  const hasRows = results.length > 0;
  return (
    <>
      <div
        id={RESULTS_ID}
        className="search-results"
        {...(hasRows ? { role: 'listbox', 'aria-label': tr('Comandos e documentos') } : {})}
      >
        <p className="search-group-title" aria-hidden={hasRows}>
          {tr('Documentos')}
        </p>
        {body}
      </div>
      {/* Outside the list box, which holds only options, and in view however far it scrolled. */}
      {hasRows && props.error != null && (
        <SearchError className="search-more-error" error={props.error} onRetry={props.onRetry} />
      )}
    </>
  );
}

function ResultRow(props: Props & { result: Result; index: number }) {
  const { tr } = useTexts();
  const { result, index, query, documents, activeIndex } = props;
  const { document } = result;
  const path = ancestorTitles(document, documents, tr('Sem título'));
  const active = index === activeIndex;
  const title = document.title || tr('Sem título');
  const kind = tr(KIND_LABELS[document.kind]);
  return (
    <div
      id={rowId(result)}
      role="option"
      aria-selected={active}
      className={active ? 'search-row active' : 'search-row'}
      onMouseEnter={() => props.onActivate(index)}
      onMouseDown={(event) => event.preventDefault()}
      onClick={() => props.onOpen(result)}
    >
      <span className="search-row-icon">
        <KindIcon document={document} />
      </span>
      <span className="search-row-text">
        <span className="search-row-title">
          <Highlighted text={title} query={query} />
        </span>
        {path && <span className="search-row-path">{path.join(' / ')}</span>}
        {result.match === 'content' && document.kind === 'board' && (
          <span className="search-row-path">{tr('No quadro')}</span>
        )}
        {result.snippet && (
          <span className="search-row-snippet">
            <Highlighted text={result.snippet} query={query} />
          </span>
        )}
      </span>
      <span className="search-row-kind">{kind}</span>
    </div>
  );
}

import type { DocumentMeta } from '../../api/contracts';

export type KindFilter = 'all' | 'page' | 'board' | 'collection';
export type PeriodFilter = 'any' | '7' | '30' | '90';

export interface SearchFilters {
  kind: KindFilter;
  authorId: string | null;
  period: PeriodFilter;
}

export const INITIAL_FILTERS: SearchFilters = { kind: 'all', authorId: null, period: 'any' };
export const MIN_QUERY_LENGTH = 2;
const DAY_MS = 86_400_000;

export function activeFilterCount({ kind, authorId, period }: SearchFilters): number {
  return Number(kind !== 'all') + Number(authorId !== null) + Number(period !== 'any');
}

export const searchable = (query: string) => query.trim().length >= MIN_QUERY_LENGTH;

/** The parameters of a search, in order, without the offset of later pages. */
export function searchParameters(query: string, filters: SearchFilters, now: number) {
  const parameters = new URLSearchParams({ q: query.trim() });
  if (filters.kind !== 'all') parameters.set('kind', filters.kind);
  if (filters.authorId !== null) parameters.set('authorId', filters.authorId);
  if (filters.period !== 'any') {
    const after = now - Number(filters.period) * DAY_MS;
    parameters.set('updatedAfter', new Date(after).toISOString());
  }
  return parameters;
}

/** The parameters of the page that follows `loaded` results. */
export function pageParameters(base: URLSearchParams, loaded: number): URLSearchParams {
  const parameters = new URLSearchParams(base);
  if (loaded > 0) parameters.set('offset', String(loaded));
  return parameters;
}

/** Results plus the load-more row while the server has more. */
export const rowCount = (results: number, hasMore: boolean) => results + (hasMore ? 1 : 0);

export function clampIndex(index: number, rows: number): number {
  return rows === 0 ? 0 : Math.min(Math.max(index, 0), rows - 1);
}

/** The next active row for an arrow key, wrapping at both ends. */
export function stepIndex(index: number, rows: number, step: 1 | -1): number {
  if (rows === 0) return 0;
  return (clampIndex(index, rows) + step + rows) % rows;
}

export interface TextPiece {
  text: string;
  match: boolean;
}

const escapeForRegExp = (text: string) => text.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');

/** Splits a text at every case-insensitive occurrence of the query, taken literally. */
export function highlight(text: string, query: string): TextPiece[] {
  const needle = query.trim();
  if (!needle) return text ? [{ text, match: false }] : [];
  const lowerNeedle = needle.toLowerCase();
  return text
    .split(new RegExp(`(${escapeForRegExp(needle)})`, 'i'))
    .filter((piece) => piece !== '')
    .map((piece) => ({ text: piece, match: piece.toLowerCase() === lowerNeedle }));
}

/** The titles of a document's ancestors from the top down, or null for a top-level one. */
export function ancestorTitles(
  document: Pick<DocumentMeta, 'parentId'>,
  documents: readonly DocumentMeta[],
  untitled: string,
): string[] | null {
  const byId = new Map(documents.map((entry) => [entry.id, entry]));
  const titles: string[] = [];
  const seen = new Set<string>();
  let parentId = document.parentId ?? null;
  while (parentId && !seen.has(parentId)) {
    seen.add(parentId);
    const parent = byId.get(parentId);
    if (!parent) break;
    titles.unshift(parent.title || untitled);
    parentId = parent.parentId ?? null;
  }
  return titles.length > 0 ? titles : null;
}

/** The Portuguese text of the results summary; the caller translates it. */
export function summaryWord(count: number, hasMore: boolean): string {
  const one = count === 1;
  if (hasMore) return one ? 'resultado carregado' : 'resultados carregados';
  return one ? 'resultado' : 'resultados';
}

import { describe, expect, it } from 'vitest';
import {
  INITIAL_FILTERS,
  activeFilterCount,
  ancestorTitles,
  clampIndex,
  highlight,
  pageParameters,
  rowCount,
  searchParameters,
  stepIndex,
  summaryWord,
} from './search-model';

const NOW = Date.parse('2025-03-10T12:00:00.000Z');

describe('search parameters', () => {
  it.each([
    [INITIAL_FILTERS, '  nota  ', 'q=nota'],
    [
      { ...INITIAL_FILTERS, kind: 'board', period: '7' },
      'nota',
      'q=nota&kind=board&updatedAfter=2025-03-03T12%3A00%3A00.000Z',
    ],
    [
      { kind: 'page', authorId: 'user-ana', period: '90' },
      'a&b=c',
      'q=a%26b%3Dc&kind=page&authorId=user-ana&updatedAfter=2024-12-10T12%3A00%3A00.000Z',
    ],
  ] as const)('%j with %j gives %s', (filters, query, expected) => {
    expect(searchParameters(query, filters, NOW).toString()).toBe(expected);
  });

  it('the first page has no offset, the next ones the number already loaded', () => {
    const base = searchParameters('nota', INITIAL_FILTERS, NOW);
    expect(pageParameters(base, 0).toString()).toBe('q=nota');
    expect(pageParameters(base, 20).toString()).toBe('q=nota&offset=20');
    expect(base.toString()).toBe('q=nota');
  });

  it.each([
    [INITIAL_FILTERS, 0],
    [{ kind: 'board', authorId: null, period: 'any' }, 1],
    [{ kind: 'all', authorId: 'u', period: '30' }, 2],
    [{ kind: 'page', authorId: 'u', period: '7' }, 3],
  ] as const)('%j counts %i active filters', (filters, count) => {
    expect(activeFilterCount(filters)).toBe(count);
  });
});

describe('rows and the active index', () => {
  it('a load-more row follows the results while there are more', () => {
    expect([rowCount(20, true), rowCount(20, false), rowCount(0, false)]).toEqual([21, 20, 0]);
  });

  it.each([
    [0, 21, 1, 1],
    [20, 21, 1, 0],
    [0, 21, -1, 20],
    [5, 0, 1, 0],
    [30, 3, -1, 1],
  ] as const)('from %i of %i rows, step %i lands on %i', (index, rows, step, expected) => {
    expect(stepIndex(index, rows, step)).toBe(expected);
  });

  it.each([
    [7, 3, 2],
    [-1, 3, 0],
    [4, 0, 0],
  ])('index %i among %i rows is clamped to %i', (index, rows, expected) => {
    expect(clampIndex(index, rows)).toBe(expected);
  });
});

describe('highlighting', () => {
  const marked = (text: string, query: string) =>
    highlight(text, query)
      .map(({ text: piece, match }) => (match ? `[${piece}]` : piece))
      .join('');

  it.each([
    ['Nota de campo', 'nota', '[Nota] de campo'],
    ['NOTA, nota e NoTa', ' nota ', '[NOTA], [nota] e [NoTa]'],
    ['custa $1.50 (ou a.b)', '$1.50 (', 'custa [$1.50 (]ou a.b)'],
    ['a.b axb', 'a.b', '[a.b] axb'],
    ['[x]* e \\d+', '\\d+', '[x]* e [\\d+]'],
    ['<img src=x onerror=alert(1)>', '<img', '[<img] src=x onerror=alert(1)>'],
    ['nada aqui', 'nota', 'nada aqui'],
    ['sem consulta', '   ', 'sem consulta'],
  ])('%j with %j', (text, query, expected) => {
    expect(marked(text, query)).toBe(expected);
  });
});

describe('result paths and summary', () => {
  const documents = [
    { id: 'a', title: 'Produto', kind: 'page', parentId: null },
    { id: 'b', title: '', kind: 'page', parentId: 'a' },
    { id: 'c', title: 'Nota', kind: 'page', parentId: 'b' },
    { id: 'loop', title: 'Laço', kind: 'page', parentId: 'loop' },
  ] as const;

  it('lists the ancestors from the top down, untitled ones by name', () => {
    expect(ancestorTitles({ parentId: 'b' }, documents, 'Sem título')).toEqual([
      'Produto',
      'Sem título',
    ]);
    expect(ancestorTitles({ parentId: null }, documents, 'Sem título')).toBeNull();
    expect(ancestorTitles({ parentId: 'loop' }, documents, 'Sem título')).toEqual(['Laço']);
  });

  it.each([
    [1, false, 'resultado'],
    [3, false, 'resultados'],
    [1, true, 'resultado carregado'],
    [20, true, 'resultados carregados'],
  ])('%i results, more %s: %s', (count, hasMore, word) => {
    expect(summaryWord(count, hasMore)).toBe(word);
  });
});

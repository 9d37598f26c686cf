export const PAGE_SIZE = 20;
// Matches beyond this many are not ranked; the answer then says "truncated".
export const MAX_MATCHES = 200;
const SNIPPET_BEFORE = 60;
const SNIPPET_AFTER = 100;

// Lower case without accents, one code unit per code unit, so indexes map back to the original.
function fold(text) {
  let out = '';
  for (const ch of text) {
    const base = ch.normalize('NFD').toLowerCase();
    out += ch.length === 1 ? base[0] : ch;
  }
  return out;
}

function snippetAround(text, index, length) {
  const start = Math.max(0, index - SNIPPET_BEFORE);
  const end = Math.min(text.length, index + length + SNIPPET_AFTER);
  return `${start > 0 ? '…' : ''}${text.slice(start, end).trim()}${end < text.length ? '…' : ''}`;
}

function matchOf(row, needle) {
  if (fold(row.title).includes(needle)) return { match: 'title', snippet: null };
  const at = fold(row.search_text).indexOf(needle);
  if (at >= 0) return { match: 'content', snippet: snippetAround(row.search_text, at, needle.length) };
  return undefined;
}

function passesFilters(row, { kind, authorId, updatedAfter }) {
  if (row.deleted_at) return false;
  if (kind && row.kind !== kind) return false;
  if (authorId && row.created_by !== authorId) return false;
  if (updatedAfter && Date.parse(row.updated_at) <= Date.parse(updatedAfter)) return false;
  return true;
}

// One page of matches: title matches first, then the most recently updated.
export function searchDocuments(rows, query) {
  const needle = fold(query.q);
  const hits = [];
  let truncated = false;
  for (const row of rows) {
    if (!passesFilters(row, query)) continue;
    const hit = matchOf(row, needle);
    if (!hit) continue;
    if (hits.length === MAX_MATCHES) {
      truncated = true;
      break;
    }
    hits.push({ row, ...hit });
  }
  hits.sort(
    (a, b) =>
      (a.match === 'title' ? 0 : 1) - (b.match === 'title' ? 0 : 1) ||
      b.row.updated_at.localeCompare(a.row.updated_at) ||
      a.row.id.localeCompare(b.row.id),
  );
  const offset = query.offset ?? 0;
  const page = hits.slice(offset, offset + PAGE_SIZE);
  return { page, hasMore: offset + PAGE_SIZE < hits.length, truncated };
}

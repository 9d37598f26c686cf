// A note is the page reduced to plain text: one line per paragraph.

const NAMED_REFERENCES: Record<string, string> = {
  amp: '&',
  lt: '<',
  gt: '>',
  quot: '"',
  apos: "'",
  nbsp: ' ',
};

function isScalarValue(code: number): boolean {
  return code <= 0x10ffff && (code < 0xd800 || code > 0xdfff);
}

function decodeReferences(text: string): string {
  return text.replace(/&(#[xX][0-9a-fA-F]+|#[0-9]+|[a-zA-Z][a-zA-Z0-9]*);/g, (whole, ref) => {
    if (ref[0] !== '#') return NAMED_REFERENCES[ref.toLowerCase()] ?? whole;
    const hex = ref[1] === 'x' || ref[1] === 'X';
    const code = Number.parseInt(ref.slice(hex ? 2 : 1), hex ? 16 : 10);
    return isScalarValue(code) ? String.fromCodePoint(code) : whole;
  });
}

const unifyLineEndings = (text: string) => text.replace(/\r\n?/g, '\n');

/** The plain text of a page's stored HTML. */
export function htmlToText(html: string): string {
  // A text area holds no carriage returns, so the server text must not either.
  let text = unifyLineEndings(html);
  text = text.replace(/<(script|style)\b[^>]*>[\s\S]*?<\/\1\s*>/gi, '');
  text = text.replace(/<br(?:\s[^>]*)?\/?>/gi, '\n');
  text = text.replace(/<\/(?:p|div|h[1-6]|li|blockquote|pre|tr)\s*>/gi, '\n');
  text = text.replace(/<[^>]*>/g, '');
  text = decodeReferences(text);
  text = text.replace(/\n{3,}/g, '\n\n');
  text = text.replace(/[ \t]+\n/g, '\n');
  return text.replace(/\n+$/, '');
}

function escapeHtml(line: string): string {
  return line
    .replaceAll('&', '&amp;')
    .replaceAll('<', '&lt;')
    .replaceAll('>', '&gt;')
    .replaceAll('"', '&quot;')
    .replaceAll("'", '&#39;');
}

const linesOf = (text: string) => unifyLineEndings(text).split('\n');

/** The HTML a note's text is saved as: one paragraph per line. */
export function textToHtml(text: string): string {
  if (text === '') return '<p></p>';
  return linesOf(text)
    .map((line) => `<p>${escapeHtml(line)}</p>`)
    .join('');
}

export interface DocumentTree {
  type: 'doc';
  content: (
    { type: 'paragraph' } | { type: 'paragraph'; content: [{ type: 'text'; text: string }] }
  )[];
}

/** The document tree saved beside the HTML, one paragraph node per line. */
export function textToDocumentTree(text: string): DocumentTree {
  return {
    type: 'doc',
    content: linesOf(text).map((line) =>
      line === ''
        ? { type: 'paragraph' }
        : { type: 'paragraph', content: [{ type: 'text', text: line }] },
    ),
  };
}

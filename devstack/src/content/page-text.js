import { createHash } from 'node:crypto';

function escapeHtml(text) {
  return text
    .replaceAll('&', '&amp;')
    .replaceAll('<', '&lt;')
    .replaceAll('>', '&gt;')
    .replaceAll('"', '&quot;')
    .replaceAll("'", '&#39;');
}

// Plain text as the page editor stores it: one paragraph per line, beside its document tree.
export function textToPage(text) {
  const lines = text.replace(/\r\n?/g, '\n').split('\n');
  return {
    html: lines.map((line) => `<p>${escapeHtml(line)}</p>`).join(''),
    json: {
      type: 'doc',
      content: lines.map((line) =>
        line === '' ? { type: 'paragraph' } : { type: 'paragraph', content: [{ type: 'text', text: line }] },
      ),
    },
  };
}

const NAMED = { amp: '&', lt: '<', gt: '>', quot: '"', apos: "'", nbsp: ' ' };

function decodeEntities(text) {
  return text.replace(/&(#x[0-9a-f]+|#[0-9]+|[a-z]+);/gi, (whole, ref) => {
    if (ref[0] === '#') {
      const code = ref[1] === 'x' || ref[1] === 'X' ? parseInt(ref.slice(2), 16) : parseInt(ref.slice(1), 10);
      return code <= 0x10ffff ? String.fromCodePoint(code) : whole;
    }
    return NAMED[ref.toLowerCase()] ?? whole;
  });
}

// Searchable text of stored HTML; whitespace collapsed, markup dropped.
export function htmlToText(html) {
  const withoutCode = html.replace(/<(script|style)\b[^]*?<\/\1\s*>/gi, ' ');
  const spaced = withoutCode.replace(/<\/?(p|div|br|h[1-6]|li|blockquote|pre|tr)\b[^>]*>/gi, ' ');
  return decodeEntities(spaced.replace(/<[^>]*>/g, '')).replace(/\s+/g, ' ').trim();
}

export function checksumOf(html) {
  return `sha256:${createHash('sha256').update(html, 'utf8').digest('hex')}`;
}

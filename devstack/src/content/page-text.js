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

// Lower case for ASCII letters only: the same length, so indexes stay valid in the original.
function asciiLower(text) {
  return text.replace(/[A-Z]+/g, (run) => run.toLowerCase());
}

const CODE_OPENING = /<(script|style)\b/iy;
const CODE_CLOSING = { script: /<\/script\s*>/iy, style: /<\/style\s*>/iy };

// Each <script>/<style> block, up to the first closing tag of its own name, becomes one space.
// One pass: once a name has no closing tag left, no later opening of it can have one either.
function dropCode(html) {
  if (!/<(script|style)/i.test(html)) return html;
  const lower = asciiLower(html);
  const unclosed = new Set();
  let out = '';
  let from = 0;
  for (let at = html.indexOf('<'); at !== -1; at = html.indexOf('<', at + 1)) {
    CODE_OPENING.lastIndex = at;
    const opening = CODE_OPENING.exec(html);
    if (!opening) continue;
    const name = opening[1].toLowerCase();
    const end = unclosed.has(name) ? -1 : closingEnd(lower, name, CODE_OPENING.lastIndex);
    if (end === -1) {
      unclosed.add(name);
      continue;
    }
    out += `${html.slice(from, at)} `;
    from = end;
    at = end - 1;
  }
  return out + html.slice(from);
}

// The end of the first `</name\s*>` at or after `from`, or -1.
function closingEnd(lower, name, from) {
  const closing = CODE_CLOSING[name];
  for (let at = lower.indexOf(`</${name}`, from); at !== -1; at = lower.indexOf(`</${name}`, at + 1)) {
    closing.lastIndex = at;
    if (closing.test(lower)) return closing.lastIndex;
  }
  return -1;
}

const BLOCK_TAG = /<\/?(p|div|br|h[1-6]|li|blockquote|pre|tr)\b/iy;

// Each block tag, from its '<' to the first '>' after its name, becomes one space.
function spaceBlocks(html) {
  let out = '';
  let from = 0;
  for (let at = html.indexOf('<'); at !== -1; at = html.indexOf('<', at + 1)) {
    BLOCK_TAG.lastIndex = at;
    if (!BLOCK_TAG.test(html)) continue;
    const end = html.indexOf('>', BLOCK_TAG.lastIndex);
    if (end === -1) break; // no later tag can close either
    out += `${html.slice(from, at)} `;
    from = end + 1;
    at = end;
  }
  return out + html.slice(from);
}

// Every other tag goes, from its '<' to the first '>' after it. A '<' with no '>' after it stays.
function dropTags(html) {
  let out = '';
  let from = 0;
  for (let at = html.indexOf('<'); at !== -1; at = html.indexOf('<', from)) {
    const end = html.indexOf('>', at + 1);
    if (end === -1) break;
    out += html.slice(from, at);
    from = end + 1;
  }
  return out + html.slice(from);
}

// Stored HTML without its markup (entities still encoded). Linear in the input: it runs on every save.
export function withoutMarkup(html) {
  return dropTags(spaceBlocks(dropCode(html)));
}

// Searchable text of stored HTML; whitespace collapsed, markup dropped.
export function htmlToText(html) {
  return decodeEntities(withoutMarkup(html)).replace(/\s+/g, ' ').trim();
}

export function checksumOf(html) {
  return `sha256:${createHash('sha256').update(html, 'utf8').digest('hex')}`;
}

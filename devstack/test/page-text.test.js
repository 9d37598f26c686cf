import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { htmlToText, textToPage, withoutMarkup } from '../src/content/page-text.js';

// [what, stored HTML, searchable text]
const CASES = [
  ['paragraphs', '<p>Olá</p><p>mundo</p>', 'Olá mundo'],
  ['headings and list items', '<h1>Título</h1><ul><li>um</li><li>dois</li></ul>', 'Título um dois'],
  ['line breaks', 'a<br>b<br/>c', 'a b c'],
  ['inline marks join their text', '<p>neg<b>ri</b>to</p>', 'negrito'],
  ['attributes go with their tag', '<p><a href="https://x.test/?a=1&amp;b=2">link</a></p>', 'link'],
  ['table rows are spaced, cells are not', '<table><tr><td>a</td><td>b</td></tr><tr><td>c</td></tr></table>', 'ab c'],
  ['quotes and preformatted text', '<blockquote>citação</blockquote><pre>código</pre>', 'citação código'],
  ['tag names in any case', '<P>Maiúsculas</P><DIV>x</DIV>', 'Maiúsculas x'],
  ['only whole block names are spaced', '<pref>x</pref>y<p-x>z</p-x>', 'xy z'],
  ['scripts are dropped with their code', '<script>var a = "<p>";</script>texto', 'texto'],
  ['script closed in another case, with a space', '<SCRIPT type="x">a</script >b', 'b'],
  ['styles are dropped', '<style>p { color: red }</style>visível', 'visível'],
  ['a script ends only at its own closing tag', '<script>a</style>b</script>c', 'c'],
  ['an unclosed script keeps its text', '<script>sem fim <p>texto</p>', 'sem fim texto'],
  ['a longer tag name is no script', '<scripts>a</scripts>b', 'ab'],
  ['a script name ends at a non-word character', '<script-x>a</script>b', 'b'],
  ['named entities', '&amp; &lt;p&gt; &quot;x&quot; &apos;y&apos; &nbsp;z', '& <p> "x" \'y\' z'],
  ['numeric entities; unknown or out of range kept', '&#65;&#x42;&#X43; &#1114112; &bogus; &AMP;', 'ABC &#1114112; &bogus; &'],
  ['entities are decoded once', '&amp;lt;', '&lt;'],
  ['whitespace collapsed and trimmed', '  muitos   espaços \n\t e linhas  ', 'muitos espaços e linhas'],
  ['a stray < opens a tag up to the next >', 'a < b > c', 'a c'],
  ['a block tag runs to the first >', '<p <b>x', 'x'],
  ['a < with no > after it stays', '1 < 2', '1 < 2'],
  ['a lone > stays', 'x > y', 'x > y'],
  ['comments', '<!-- comentário -->depois', 'depois'],
  ['a > inside an attribute ends the tag', '<p title="a>b">texto</p>', 'b">texto'],
  ['empty', '', ''],
  ['what the page editor stores', textToPage('linha 1\n\n<linha> & 3').html, 'linha 1 <linha> & 3'],
];

describe('htmlToText', () => {
  test('keeps the text of stored pages, one space between blocks', () => {
    for (const [what, html, text] of CASES) assert.equal(htmlToText(html), text, what);
  });

  // Each of these once made a save scan to the end of the input from every '<'.
  test('reads a huge unclosed input in one pass', () => {
    const units = [
      ['<', (html) => html],
      ['<script', (html) => html],
      ['<p', (html) => html],
      ['<script>', () => ''],
    ];
    for (const [unit, expected] of units) {
      const html = unit.repeat(Math.floor(1_000_000 / unit.length));
      assert.equal(htmlToText(html), expected(html), unit);
    }
  });

  // The regular expressions that once dropped the markup: the output to keep, but quadratic
  // on unclosed tags, so only for short inputs.
  function reference(html) {
    const withoutCode = html.replace(/<(script|style)\b[^]*?<\/\1\s*>/gi, ' ');
    const spaced = withoutCode.replace(/<\/?(p|div|br|h[1-6]|li|blockquote|pre|tr)\b[^>]*>/gi, ' ');
    return spaced.replace(/<[^>]*>/g, '');
  }

  test('drops markup exactly as the regular expressions did, on odd markup too', () => {
    const pieces = ['<', '>', '/', 'p', 'P', 'pre', 'script', 'SCRIPT', 'style', ' ', '\n', 'x', '-', 'á',
      '&amp;', '</script', '</style', '<p', '</P', '<br', 'div', 'h1', 'h7', '"', '<!--', '-->', 'li',
      '<script>', '</script>', '<style>', '</style >', '<SCRIPT x="<">'];
    let seed = 7;
    const next = (n) => ((seed = (Math.imul(seed, 1103515245) + 12345) >>> 0) >>> 8) % n;
    for (let i = 0; i < 20_000; i += 1) {
      let html = '';
      for (let length = next(40); length > 0; length -= 1) html += pieces[next(pieces.length)];
      assert.equal(withoutMarkup(html), reference(html), JSON.stringify(html));
    }
  });
});

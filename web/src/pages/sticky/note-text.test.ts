import { describe, expect, it } from 'vitest';
import { htmlToText, textToDocumentTree, textToHtml } from './note-text';

describe('page HTML to note text', () => {
  it.each([
    [
      'paragraphs with empty ones between',
      '<p>a&amp;b</p><p></p><p></p><p></p><p>c</p>',
      'a&b\n\nc',
    ],
    ['two paragraphs', '<p>um</p><p>dois</p>', 'um\ndois'],
    ['line breaks with and without a slash', 'a<br>b<BR/>c<br />d<br class="x">e', 'a\nb\nc\nd\ne'],
    [
      'every block closing tag ends a line',
      '<h1>T</h1><ul><li>x</li></ul><blockquote>q</blockquote><pre>p</pre><div>d</div>',
      'T\nx\nq\np\nd',
    ],
    ['table rows', '<table><tr><td>1</td><td>2</td></tr><tr><td>3</td></tr></table>', '12\n3'],
    [
      'inline tags vanish',
      '<p><strong>bold</strong> and <a href="x">link</a></p>',
      'bold and link',
    ],
    [
      'script and style with their content, any case',
      '<p>a</p><SCRIPT type="x">alert("<p>")</script ><style>p{}</STYLE><p>b</p>',
      'a\nb',
    ],
    ['two scripts are removed one by one', '<script>1</script>keep<script>2</script>', 'keep'],
    ['an unclosed script keeps its text (it is shown, never run)', '<script>alert(1)', 'alert(1)'],
    ['named references in any case', '&AMP;&lt;&GT;&quot;&Apos;x&nbsp;y', '&<>"\'x y'],
    ['numeric references', '&#65;&#x42;&#X43;&#128512;', 'ABC😀'],
    [
      'unknown and invalid references stay as written',
      '&copy; &#x110000; &#xD800; &#99999999999; &amp',
      '&copy; &#x110000; &#xD800; &#99999999999; &amp',
    ],
    ['references decode once, after tags are gone', '&lt;p&gt;x&amp;lt;', '<p>x&lt;'],
    ['nested blocks', '<div><div><p>a</p></div></div><p>b</p>', 'a\n\nb'],
    ['spaces and tabs before a line feed', '<p>a  \t</p><p>b </p>', 'a\nb'],
    ['trailing line feeds', '<p>a</p><p></p><p></p>', 'a'],
    ['CRLF and CR between paragraphs', '<p>a</p>\r\n<p>b</p>\r<p>c</p>', 'a\n\nb\n\nc'],
    ['only empty paragraphs', '<p></p><p></p>', ''],
    ['a lone less-than sign stays', 'a < b', 'a < b'],
  ])('%s', (_name, html, text) => {
    expect(htmlToText(html)).toBe(text);
  });
});

describe('note text to page HTML and document tree', () => {
  it.each([
    ['an empty text', '', '<p></p>'],
    ['two lines, the second with markup signs', 'um\n<b>', '<p>um</p><p>&lt;b&gt;</p>'],
    ['every escaped sign', `&<>"'`, '<p>&amp;&lt;&gt;&quot;&#39;</p>'],
    ['empty lines are paragraphs too', 'a\n\nb\n', '<p>a</p><p></p><p>b</p><p></p>'],
    ['CR LF and lone CR', 'a\r\nb\rc', '<p>a</p><p>b</p><p>c</p>'],
  ])('%s', (_name, text, html) => {
    expect(textToHtml(text)).toBe(html);
  });

  it('gives one paragraph node per line, empty lines without content', () => {
    expect(textToDocumentTree('a\r\n\nb')).toEqual({
      type: 'doc',
      content: [
        { type: 'paragraph', content: [{ type: 'text', text: 'a' }] },
        { type: 'paragraph' },
        { type: 'paragraph', content: [{ type: 'text', text: 'b' }] },
      ],
    });
    expect(textToDocumentTree('')).toEqual({ type: 'doc', content: [{ type: 'paragraph' }] });
  });

  it.each([['plain'], ['a&b\n\nc'], ['<tag> & "quotes"'], ['x\n\ny'], ['  indented\n\tline']])(
    'text %j survives a save and a read',
    (text) => {
      expect(htmlToText(textToHtml(text))).toBe(text);
    },
  );
});

import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';
import { bootScriptPlugin, prePaintStyle } from './boot-script-plugin';

const here = (path: string) => join(__dirname, '..', path);

function transform(page: string): string {
  const hook = bootScriptPlugin(here('src/boot/theme-and-language.js')).transformIndexHtml;
  if (!hook || typeof hook === 'function') throw new Error('expected an ordered hook');
  return hook.handler.call({} as never, readFileSync(here(page), 'utf8'), {
    filename: page,
    path: `/${page}`,
  } as never) as string;
}

const inlineScripts = (html: string) =>
  [...html.matchAll(/<script>([\s\S]*?)<\/script>/g)].map((match) => match[1]);

describe('boot script plugin', () => {
  it('stamps the same single inline script into every page', () => {
    const scripts = ['index.html', 'desktop-search.html', 'sticky-note.html'].map((page) =>
      inlineScripts(transform(page)),
    );
    for (const found of scripts) expect(found).toHaveLength(1);
    expect(new Set(scripts.flat()).size).toBe(1);
    expect(scripts[0][0]).toContain("localStorage.getItem('tovira-theme')");
  });

  it.each([
    ['index.html', prePaintStyle('grow'), 'min-height:100%'],
    ['desktop-search.html', prePaintStyle('fill'), 'height:100%;margin:0'],
    ['sticky-note.html', prePaintStyle('fill'), 'height:100%;margin:0'],
  ])('%s paints its background before the stylesheets', (page, style, box) => {
    const html = transform(page);
    expect(html).toContain(style);
    expect(style).toContain(box);
    expect(html.indexOf(style)).toBeLessThan(html.indexOf('<script>'));
  });

  it('refuses a page without the markers', () => {
    const hook = bootScriptPlugin(here('src/boot/theme-and-language.js')).transformIndexHtml;
    if (!hook || typeof hook === 'function') throw new Error('expected an ordered hook');
    expect(() =>
      hook.handler.call({} as never, '<html></html>', { filename: 'x.html' } as never),
    ).toThrow('lacks the boot markers');
  });
});

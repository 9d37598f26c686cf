import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';
import { bootScriptPlugin, prePaintStyle } from './boot-script-plugin';
import { splashMarkup } from './splash';

const here = (path: string) => join(__dirname, '..', path);

function transform(page: string, html = readFileSync(here(page), 'utf8')): string {
  const hook = bootScriptPlugin(here('src/boot/theme-and-language.js')).transformIndexHtml;
  if (!hook || typeof hook === 'function') throw new Error('expected an ordered hook');
  return hook.handler.call({} as never, html, {
    filename: page,
    path: `/${page}`,
  } as never) as string;
}

const inlineScripts = (html: string) =>
  [...html.matchAll(/<script>([\s\S]*?)<\/script>/g)].map((match) => match[1]);

describe('boot script plugin', () => {
  it('stamps the same boot script into every page, first', () => {
    const scripts = ['index.html', 'desktop-search.html', 'sticky-note.html'].map((page) =>
      inlineScripts(transform(page)),
    );
    expect(new Set(scripts.map((found) => found[0])).size).toBe(1);
    expect(scripts[0][0]).toContain("localStorage.getItem('tovira-theme')");
    // The small pages have no splash, and so no point to paint it at.
    expect(scripts.map((found) => found.length)).toEqual([2, 1, 1]);
  });

  it.each([
    ['index.html', prePaintStyle('grow', true), 'min-height:100%'],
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

  // Vite has put the module script in the head by the time the plugin runs.
  const built = (page: string) =>
    readFileSync(here(page), 'utf8')
      .replace(/\s*<script type="module" src="[^"]+"><\/script>/, '')
      .replace(
        '</head>',
        '<script type="module" crossorigin src="/assets/page-1.js"></script></head>',
      );

  it('writes the splash into the main page and runs its module script after the first paint', () => {
    const html = transform('index.html', built('index.html'));
    expect(html).toContain(`<div id="root">${splashMarkup()}</div>`);
    const body = html.slice(html.indexOf('<body>'));
    const paintPoint = body.indexOf('<script>');
    const module = body.indexOf('<script type="module" crossorigin src="/assets/page-1.js">');
    expect(paintPoint).toBeGreaterThan(body.indexOf('data-splash'));
    expect(module).toBeGreaterThan(paintPoint);
    expect(body.slice(module)).toMatch(/^<script[^>]*><\/script>\s*<\/body>/);
    expect(html.slice(0, html.indexOf('<body>'))).not.toContain('type="module"');
  });

  it.each(['desktop-search.html', 'sticky-note.html'])(
    'leaves %s as the bundler made it',
    (page) => {
      const html = transform(page, built(page));
      expect(html).not.toContain('data-splash');
      expect(html.indexOf('type="module"')).toBeLessThan(html.indexOf('</head>'));
    },
  );
});

import { readFileSync } from 'node:fs';
import type { Plugin } from 'vite';
import { SPLASH_MARKER, splashMarkup, splashStyle, startAfterFirstPaint } from './splash.ts';

const SCRIPT_MARKER = '<!-- tovira:boot-script -->';
const STYLE_MARKER = /<!-- tovira:pre-paint-style (grow|fill) -->/;

// Paints the window's background before the stylesheets arrive. The main page
// grows with its content; the small windows' views fill them exactly.
const PAGE_BOX = {
  grow: 'html,body,#root{min-height:100%}body{margin:0}',
  fill: 'html,body,#root{height:100%;margin:0}',
};

export function prePaintStyle(layout: keyof typeof PAGE_BOX, splash = false): string {
  return (
    '<style>:root{color-scheme:light;background:#fff}' +
    ':root.dark{color-scheme:dark;background:#121018}' +
    `${PAGE_BOX[layout]}${splash ? splashStyle() : ''}</style>`
  );
}

// A page whose root holds the splash marker shows its first view before its script runs.
function withSplash(html: string, filename: string): string {
  return startAfterFirstPaint(
    html.replace(SPLASH_MARKER, () => splashMarkup()),
    filename,
  );
}

/**
 * Stamps the pre-paint style and the theme-and-language script into each page
 * after the bundler is done with it, so neither is rewritten. The host's content
 * policy admits the script by its hash, so all pages carry the same bytes. A page
 * with the splash marker also gets its splash (see splash.ts).
 */
export function bootScriptPlugin(sourcePath: string): Plugin {
  return {
    name: 'tovira-boot-script',
    transformIndexHtml: {
      order: 'post',
      handler(html, ctx) {
        const style = html.match(STYLE_MARKER);
        if (!html.includes(SCRIPT_MARKER) || !style) {
          throw new Error(`${ctx.filename} lacks the boot markers`);
        }
        const script = readFileSync(sourcePath, 'utf8').trim();
        const splash = html.includes(SPLASH_MARKER);
        const page = html
          .replace(STYLE_MARKER, () => prePaintStyle(style[1] as keyof typeof PAGE_BOX, splash))
          .replace(SCRIPT_MARKER, () => `<script>${script}</script>`);
        return splash ? withSplash(page, ctx.filename) : page;
      },
    },
  };
}

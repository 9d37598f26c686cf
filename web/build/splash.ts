import { uiEn } from '../src/i18n/ui/en.ts';
import { uiEs } from '../src/i18n/ui/es.ts';
import { DEFAULT_LANGUAGE, LANGUAGES, type Language } from '../src/i18n/languages.ts';

/**
 * The main page's first view, written into the page itself: the splash its module script
 * renders first, so that the window shows it as soon as the page is parsed instead of after
 * half a megabyte of script has run. The script replaces it with the same view.
 */
export const SPLASH_MARKER = '<!-- tovira:splash -->';

// What the main page's module script shows first (the sign-in check), keyed by its Portuguese.
const SPLASH_TEXT = 'Verificando sua sessão…';
const translations: Record<Language, Record<string, string>> = { 'pt-BR': {}, en: uiEn, es: uiEs };
const text = (language: Language) => translations[language][SPLASH_TEXT] ?? SPLASH_TEXT;

const LOGOS = { light: '/brand/tovira-logo.svg', dark: '/brand/tovira-logo-dark.svg' };

const escapeHtml = (value: string) =>
  value.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;');

/**
 * Every theme's logo and every language's text; the splash style shows the ones that the
 * boot script's theme class and language on the root element ask for.
 */
export function splashMarkup(): string {
  const logos = Object.entries(LOGOS).map(
    ([theme, src]) =>
      `<img class="logo" src="${src}" alt="Tovira" height="40" data-splash-theme="${theme}">`,
  );
  const messages = LANGUAGES.map(
    (l) => `<p class="splash-message" lang="${l}">${escapeHtml(text(l))}</p>`,
  );
  return (
    '<div class="splash" role="status" aria-live="polite" data-splash>' +
    [...logos, ...messages].join('') +
    '</div>'
  );
}

/** Hides the other theme's logo and the other languages' texts; without a known language the
 * default one shows, as the page's own texts do. */
export function splashStyle(): string {
  const others = (l: Language) => `[data-splash] p:not([lang="${l}"])`;
  const hiddenTexts = LANGUAGES.map((l) =>
    l === DEFAULT_LANGUAGE
      ? `:root${LANGUAGES.filter((o) => o !== l)
          .map((o) => `:not([lang="${o}"])`)
          .join('')} ${others(l)}`
      : `:root[lang="${l}"] ${others(l)}`,
  );
  const hiddenLogos = [
    ':root:not(.dark) [data-splash-theme="dark"]',
    ':root.dark [data-splash-theme="light"]',
  ];
  return `${[...hiddenLogos, ...hiddenTexts].join(',')}{display:none}`;
}

const MODULE_SCRIPT = /<script type="module"[^>]*\ssrc="(?!\/@)[^"]*"[^>]*><\/script>\s*/;

/**
 * Moves the page's module script to the end of the body behind an inline script. WebKit and
 * Chromium paint a page that has never painted before they run a script the parser meets, but
 * not before the module scripts that run once parsing ends: without that point the splash
 * would only show after the module script has run.
 */
export function startAfterFirstPaint(html: string, filename: string): string {
  const entry = html.match(MODULE_SCRIPT);
  if (!entry || !html.includes('</body>')) throw new Error(`${filename} has no module script`);
  const point = '<script>/* the splash paints here, before the app starts */</script>';
  return html
    .replace(entry[0], '')
    .replace('</body>', () => `  ${point}\n    ${entry[0].trim()}\n  </body>`);
}

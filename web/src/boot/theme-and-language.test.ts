import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { afterEach, describe, expect, it, vi } from 'vitest';
import bootScript from './theme-and-language.js?raw';

interface Case {
  theme?: string;
  locale?: string;
  systemDark?: boolean;
  languages?: string[];
  language?: string;
  dark: boolean;
  lang: string;
}

function run(setup: Case) {
  const root = document.documentElement;
  root.className = '';
  root.lang = 'pt-BR';
  if (setup.theme !== undefined) localStorage.setItem('tovira-theme', setup.theme);
  if (setup.locale !== undefined) localStorage.setItem('tovira-locale', setup.locale);
  vi.stubGlobal('matchMedia', (query: string) => ({
    matches: query === '(prefers-color-scheme: dark)' && !!setup.systemDark,
  }));
  vi.spyOn(navigator, 'languages', 'get').mockReturnValue(setup.languages ?? []);
  vi.spyOn(navigator, 'language', 'get').mockReturnValue(setup.language ?? '');
  // jsdom here does not run inline scripts, so evaluate the classic script's text directly.
  new Function(bootScript)();
  return { dark: root.classList.contains('dark'), lang: root.lang };
}

afterEach(() => vi.unstubAllGlobals());

describe('the pages’ theme-and-language script', () => {
  it.each<Case>([
    { theme: 'dark', systemDark: false, dark: true, lang: 'pt-BR' },
    { theme: 'light', systemDark: true, dark: false, lang: 'pt-BR' },
    { theme: 'system', systemDark: true, dark: true, lang: 'pt-BR' },
    { theme: 'system', systemDark: false, dark: false, lang: 'pt-BR' },
    { systemDark: true, dark: true, lang: 'pt-BR' },
    { theme: 'sepia', systemDark: true, dark: false, lang: 'pt-BR' },
    { locale: 'es', languages: ['en-US'], dark: false, lang: 'es' },
    { locale: 'EN', languages: ['en-GB', 'pt-BR'], dark: false, lang: 'en' },
    { locale: 'fr', languages: ['de-DE', 'en-GB', 'pt-BR'], dark: false, lang: 'en' },
    { languages: ['PT-pt'], dark: false, lang: 'pt-BR' },
    { languages: ['pt'], dark: false, lang: 'pt-BR' },
    { languages: ['es-419'], dark: false, lang: 'es' },
    { languages: ['ptx', 'english', 'es'], dark: false, lang: 'es' },
    { languages: [], language: 'en-US', dark: false, lang: 'en' },
    { languages: ['de', 'fr'], dark: false, lang: 'pt-BR' },
  ])('theme $theme, system dark $systemDark, locale $locale, languages $languages', (setup) => {
    expect(run(setup)).toEqual({ dark: setup.dark, lang: setup.lang });
  });

  it('keeps the defaults when storage cannot be read', () => {
    vi.spyOn(Storage.prototype, 'getItem').mockImplementation(() => {
      throw new DOMException('denied', 'SecurityError');
    });
    expect(run({ systemDark: true, languages: ['en'], dark: false, lang: 'pt-BR' })).toEqual({
      dark: false,
      lang: 'pt-BR',
    });
  });
});

describe('entry pages', () => {
  const pages = ['index.html', 'desktop-search.html', 'sticky-note.html'];
  const read = (page: string) => readFileSync(join(__dirname, '../..', page), 'utf8');

  // The main page's root holds the marker of the splash the build writes into it (build/splash.ts).
  it.each(pages)('%s has the shared head and an empty root', (page) => {
    const html = read(page);
    const root = page === 'index.html' ? '<!-- tovira:splash -->' : '';
    for (const part of [
      '<html lang="pt-BR">',
      '<meta charset="UTF-8" />',
      '<meta name="viewport" content="width=device-width, initial-scale=1.0" />',
      '<meta name="color-scheme" content="light dark" />',
      '<meta name="robots" content="noindex, nofollow" />',
      '<link rel="icon" type="image/svg+xml" href="/favicon.svg" />',
      '<title>Tovira</title>',
      '<!-- tovira:boot-script -->',
      `<div id="root">${root}</div>`,
    ]) {
      expect(html).toContain(part);
    }
    expect(html.match(/<script(?![^>]*type="module")/g)).toBeNull();
  });
});

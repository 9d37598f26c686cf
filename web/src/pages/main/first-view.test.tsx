import { screen } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import { splashMarkup, splashStyle } from '../../../build/splash';
import { i18n, loadDictionary } from '../../i18n/i18n';
import type { Language } from '../../i18n/languages';
import { renderMainPage } from '../../test/render';

// What a reader of the page gets from a view: the elements shown, with what they say.
function shown(element: Element): string[] {
  if (window.getComputedStyle(element).display === 'none') return [];
  const attributes = ['class', 'role', 'aria-live', 'src', 'alt', 'height']
    .filter((name) => element.hasAttribute(name))
    .map((name) => `${name}=${element.getAttribute(name)}`);
  const text = element.children.length === 0 ? [`"${element.textContent}"`] : [];
  const self = `${element.tagName.toLowerCase()} ${[...attributes, ...text].join(' ')}`;
  return [self, ...[...element.children].flatMap((child) => shown(child).map((s) => `  ${s}`))];
}

function staticSplash(language: Language, dark: boolean): string[] {
  const root = document.documentElement;
  root.lang = language;
  root.classList.toggle('dark', dark);
  const page = document.createElement('div');
  page.innerHTML = `<style>${splashStyle()}</style>${splashMarkup()}`;
  document.body.append(page);
  try {
    return shown(page.querySelector('[data-splash]')!);
  } finally {
    page.remove();
  }
}

afterEach(async () => {
  document.documentElement.lang = 'pt-BR';
  document.documentElement.classList.remove('dark');
  await i18n.changeLanguage('pt-BR');
});

describe('the splash written into the main page', () => {
  it.each([
    ['pt-BR', false],
    ['en', false],
    ['es', true],
    ['pt-BR', true],
  ] as const)(
    'in %s (dark: %s) shows what the page script renders first',
    async (language, dark) => {
      const written = staticSplash(language, dark);
      window.localStorage.setItem('tovira-theme', dark ? 'dark' : 'light');
      await i18n.changeLanguage(language);
      await loadDictionary(language);
      renderMainPage('/');
      expect(written).toEqual(shown(screen.getByRole('status')));
      expect(written.join('\n')).toContain(dark ? 'tovira-logo-dark.svg' : 'tovira-logo.svg');
    },
  );

  it('falls back to the Portuguese text for a language the page does not know', () => {
    const written = staticSplash('fr' as Language, false);
    expect(written.filter((line) => line.startsWith('  p '))).toEqual([
      '  p class=splash-message "Verificando sua sessão…"',
    ]);
  });
});

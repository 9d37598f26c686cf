import { describe, expect, it } from 'vitest';
import { browserLanguages, normalizeLanguage, startingLanguage } from './languages';

describe('normalizeLanguage', () => {
  it.each([
    ['pt', 'pt-BR'],
    ['pt-PT', 'pt-BR'],
    [' PT_br ', 'pt-BR'],
    ['en', 'en'],
    ['en_GB', 'en'],
    ['EN-us', 'en'],
    ['es-419', 'es'],
    ['es', 'es'],
    ['fr', null],
    ['portuguese', null],
    ['english', null],
    ['', null],
    [null, null],
    [42, null],
  ])('%j gives %j', (tag, expected) => {
    expect(normalizeLanguage(tag)).toBe(expected);
  });
});

describe('startingLanguage', () => {
  it.each([
    { stored: 'es', browser: ['en-US'], expected: 'es' },
    { stored: 'EN_gb', browser: ['pt-BR'], expected: 'en' },
    { stored: 'klingon', browser: ['fr-FR', 'en-GB', 'pt-BR'], expected: 'en' },
    { stored: null, browser: ['de', 'es-MX'], expected: 'es' },
    { stored: null, browser: ['de', 'fr'], expected: 'pt-BR' },
    { stored: null, browser: [], expected: 'pt-BR' },
  ])('stored $stored, browser $browser: $expected', ({ stored, browser, expected }) => {
    expect(startingLanguage(stored, browser)).toBe(expected);
  });

  it('uses the single preferred language when the list is empty', () => {
    expect(browserLanguages({ languages: [], language: 'es-AR' })).toEqual(['es-AR']);
  });
});

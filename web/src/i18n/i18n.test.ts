import { afterEach, describe, expect, it } from 'vitest';
import { i18n, loadDictionary, t, tr } from './i18n';

afterEach(() => i18n.changeLanguage('pt-BR'));

function withTexts(language: string, ns: 'keys' | 'ui', texts: Record<string, string>) {
  i18n.addResourceBundle(language, ns, texts, true, true);
}

describe('keyed texts', () => {
  it.each([
    ['pt-BR', 'Atualização 2.0 disponível.'],
    ['en', 'Update 2.0 available.'],
    ['es', 'Actualización 2.0 disponible.'],
  ])('%s interpolates', async (language, expected) => {
    await i18n.changeLanguage(language);
    expect(t('desktop.updateAvailable', { version: '2.0' })).toBe(expected);
  });

  it('falls back to pt-BR, then to the key itself', async () => {
    withTexts('pt-BR', 'keys', { 'test.onlyPt': 'só em português' });
    await i18n.changeLanguage('en');
    expect(t('test.onlyPt' as never)).toBe('só em português');
    expect(t('test.nowhere' as never)).toBe('test.nowhere');
  });

  it('leaves placeholders without a parameter as written, spaces included', () => {
    withTexts('pt-BR', 'keys', { 'test.greet': 'Olá, {{ name }}! {{ missing }} e {{other}}' });
    expect(t('test.greet' as never, { name: 'Ana' })).toBe('Olá, Ana! {{ missing }} e {{other}}');
  });
});

describe('plurals', () => {
  withTexts('pt-BR', 'keys', {
    'test.items_zero': 'nenhum item',
    'test.items_one': '{{count}} item',
    'test.items_other': '{{count}} itens',
  });
  withTexts('en', 'keys', { 'test.items_one': 'one item', 'test.items_other': '{{count}} items' });
  withTexts('es', 'keys', { 'test.items_one': 'un elemento' });
  withTexts('es', 'keys', { 'test.things_other': '{{count}} cosas' });
  withTexts('pt-BR', 'keys', { 'test.things_one': '{{count}} coisa' });
  withTexts('pt-BR', 'ui', { Arquivo_one: '{{count}} arquivo' });
  withTexts('en', 'ui', { Arquivo_other: '{{count}} files' });

  it.each([
    ['pt-BR', 0, 'nenhum item'],
    ['pt-BR', 1, '1 item'],
    ['pt-BR', 5, '5 itens'],
    ['en', 0, '0 items'],
    ['en', 1, 'one item'],
    ['en', 7, '7 items'],
    ['es', 1, 'un elemento'],
    ['es', 3, '3 itens'],
  ])('%s with count %i', async (language, count, expected) => {
    await i18n.changeLanguage(language);
    expect(t('test.items' as never, { count })).toBe(expected);
  });

  it("takes the language's own _other before pt-BR's category form", async () => {
    await i18n.changeLanguage('es');
    expect(t('test.things' as never, { count: 1 })).toBe('1 cosas');
    await i18n.changeLanguage('en');
    expect(tr('Arquivo', { count: 1 })).toBe('1 files');
    await i18n.changeLanguage('pt-BR');
    expect(tr('Arquivo', { count: 1 })).toBe('1 arquivo');
  });
});

describe('Portuguese-keyed texts', () => {
  it('shows the Portuguese text, interpolated, until a dictionary has it', async () => {
    await i18n.changeLanguage('es');
    expect(tr('Texto só daqui {{value1}}', { value1: 'X' })).toBe('Texto só daqui X');
    withTexts('es', 'ui', { 'Tipo: {{value1}}': 'Tipo: {{value1}} (es)' });
    expect(tr('Tipo: {{value1}}', { value1: 'Página' })).toBe('Tipo: Página (es)');
  });

  it.each([
    ['en', 'Checking your session…'],
    ['es', 'Comprobando tu sesión...'],
  ])('the %s dictionary loads on demand', async (language, expected) => {
    await loadDictionary(language as 'en' | 'es');
    await i18n.changeLanguage(language);
    expect(tr('Verificando sua sessão…')).toBe(expected);
  });
});

import { readFileSync, readdirSync } from 'node:fs';
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';
import { en } from './texts/en';
import { es } from './texts/es';
import { ptBR } from './texts/pt-BR';
import { uiEn } from './ui/en';
import { uiEs } from './ui/es';

const SOURCE = join(__dirname, '..');

function sourceFiles(dir: string): string[] {
  return readdirSync(dir, { withFileTypes: true }).flatMap((entry) => {
    const path = join(dir, entry.name);
    if (entry.isDirectory()) return entry.name === 'test' ? [] : sourceFiles(path);
    return /\.tsx?$/.test(entry.name) && !/\.test\.tsx?$/.test(entry.name) ? [path] : [];
  });
}

/** Portuguese texts the views look up: tr('…') calls and the *_TEXT constants. */
function portugueseTexts(): string[] {
  const found = new Set<string>();
  for (const file of sourceFiles(SOURCE)) {
    const code = readFileSync(file, 'utf8');
    for (const match of code.matchAll(/\btr\(\s*'((?:[^'\\]|\\.)*)'/g)) found.add(match[1]);
    for (const match of code.matchAll(/_TEXT = '((?:[^'\\]|\\.)*)'/g)) found.add(match[1]);
  }
  return [...found];
}

describe('dictionaries', () => {
  const texts = portugueseTexts();

  it('finds the texts the views use', () => {
    expect(texts).toContain('Verificando sua sessão…');
    expect(texts).toContain('Sua sessão expirou. Entre novamente.');
  });

  it.each([
    ['en', uiEn],
    ['es', uiEs],
  ])('the %s dictionary translates every Portuguese text the views show', (_name, dictionary) => {
    expect(texts.filter((text) => !(text in dictionary))).toEqual([]);
  });

  it.each([
    ['en', en],
    ['es', es],
  ])('the %s keyed texts cover every key', (_name, texts) => {
    expect(Object.keys(texts).sort()).toEqual(Object.keys(ptBR).sort());
  });

  it.each([
    ['en', uiEn],
    ['es', uiEs],
  ])('the %s dictionary keeps the placeholders of each text', (_name, dictionary) => {
    const placeholders = (text: string) =>
      [...text.matchAll(/\{\{\s*(\w+)\s*\}\}/g)].map((m) => m[1]).sort();
    for (const [source, translated] of Object.entries(dictionary)) {
      expect(placeholders(translated), source).toEqual(placeholders(source));
    }
  });
});

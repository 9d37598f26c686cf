import { afterEach, describe, expect, it } from 'vitest';
import { i18n } from '../i18n/i18n';
import { ERROR_CODE_TEXTS } from './error-codes';
import { ApiRequestError } from './errors';
import { errorText } from './error-text';

afterEach(() => i18n.changeLanguage('pt-BR'));

const INTERNAL = ERROR_CODE_TEXTS.INTERNAL;

describe('errorText', () => {
  it.each([
    [
      'known code',
      new ApiRequestError(403, 'FORBIDDEN', 'nope'),
      'fb',
      ERROR_CODE_TEXTS.FORBIDDEN['pt-BR'],
    ],
    [
      'unknown code: own message',
      new ApiRequestError(418, 'TEAPOT', 'I am a teapot'),
      'fb',
      'I am a teapot',
    ],
    ['unknown code, no message: fallback', new ApiRequestError(418, 'TEAPOT', ''), 'fb', 'fb'],
    [
      'unknown code, nothing else: INTERNAL',
      new ApiRequestError(418, 'TEAPOT', ''),
      undefined,
      INTERNAL['pt-BR'],
    ],
    [
      'a code that names an object member is not a code',
      new ApiRequestError(400, 'toString', 'own'),
      undefined,
      'own',
    ],
    ['plain error: its message', new Error('boom'), 'fb', 'boom'],
    ['plain error without message: fallback', new Error(''), 'fb', 'fb'],
    ['plain error, nothing else: INTERNAL', new Error(''), undefined, INTERNAL['pt-BR']],
    ['not an error: fallback', 'weird', 'fb', 'fb'],
    ['not an error, nothing else: INTERNAL', null, undefined, INTERNAL['pt-BR']],
  ])('%s', (_name, error, fallback, expected) => {
    expect(errorText(error, fallback)).toBe(expected);
  });

  it.each(['en', 'es'] as const)('follows the current language (%s)', async (language) => {
    await i18n.changeLanguage(language);
    expect(errorText(new ApiRequestError(0, 'NETWORK', 'x'))).toBe(
      ERROR_CODE_TEXTS.NETWORK[language],
    );
    expect(errorText(null)).toBe(INTERNAL[language]);
  });

  it('has a text in every language for all 66 codes', () => {
    const rows = Object.values(ERROR_CODE_TEXTS);
    expect(rows).toHaveLength(66);
    for (const row of rows) expect(Object.values(row).every((text) => text.length > 0)).toBe(true);
  });
});

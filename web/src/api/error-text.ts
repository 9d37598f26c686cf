import { currentLanguage } from '../i18n/i18n';
import { ApiRequestError } from './errors';
import { ERROR_CODE_TEXTS } from './error-codes';

function codeText(code: string): string | undefined {
  if (!Object.hasOwn(ERROR_CODE_TEXTS, code)) return undefined;
  const texts = ERROR_CODE_TEXTS[code as keyof typeof ERROR_CODE_TEXTS];
  return texts[currentLanguage()] || texts['pt-BR'] || undefined;
}

function internalText(): string {
  return codeText('INTERNAL') as string;
}

/** The text shown for a failure, in the current language. */
export function errorText(error: unknown, fallback?: string): string {
  if (error instanceof ApiRequestError) {
    return codeText(error.code) || error.message || fallback || internalText();
  }
  if (error instanceof Error) return error.message || fallback || internalText();
  return fallback || internalText();
}

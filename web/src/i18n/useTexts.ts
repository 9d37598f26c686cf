import { useMemo } from 'react';
import { useTranslation } from 'react-i18next';
import { type TextParams, currentLanguage, t, tr } from './i18n';
import type { TextKey } from './texts/pt-BR';

export interface Texts {
  language: ReturnType<typeof currentLanguage>;
  t(key: TextKey, params?: TextParams): string;
  tr(text: string, params?: TextParams): string;
}

/** Text look-up that re-renders the caller when the language or a dictionary changes. */
export function useTexts(): Texts {
  const { t: bound } = useTranslation(['keys', 'ui']);
  return useMemo(
    () => ({
      language: currentLanguage(),
      t: (key: TextKey, params?: TextParams) => t(key, params),
      tr: (text: string, params?: TextParams) => tr(text, params),
    }),
    // A new bound function marks a language or dictionary change.
    [bound],
  );
}

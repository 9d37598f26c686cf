export const LANGUAGES = ['pt-BR', 'en', 'es'] as const;
export type Language = (typeof LANGUAGES)[number];
export const DEFAULT_LANGUAGE: Language = 'pt-BR';
export const LANGUAGE_STORAGE_KEY = 'tovira-locale';

export function normalizeLanguage(tag: unknown): Language | null {
  if (typeof tag !== 'string') return null;
  const value = tag.trim().replace(/_/g, '-').toLowerCase();
  for (const [prefix, language] of [
    ['pt', 'pt-BR'],
    ['en', 'en'],
    ['es', 'es'],
  ] as const) {
    if (value === prefix || value.startsWith(`${prefix}-`)) return language;
  }
  return null;
}

export function readStoredLanguage(): Language | null {
  try {
    return normalizeLanguage(window.localStorage.getItem(LANGUAGE_STORAGE_KEY));
  } catch {
    return null;
  }
}

export function storeLanguage(language: Language): void {
  try {
    window.localStorage.setItem(LANGUAGE_STORAGE_KEY, language);
  } catch {
    // Without storage the choice lasts for this page only.
  }
}

export function browserLanguages(nav: Pick<Navigator, 'languages' | 'language'> = navigator) {
  return nav.languages && nav.languages.length > 0 ? [...nav.languages] : [nav.language];
}

export function startingLanguage(
  stored: string | null = readStoredLanguage(),
  preferred: readonly string[] = browserLanguages(),
): Language {
  const fromStorage = normalizeLanguage(stored);
  if (fromStorage) return fromStorage;
  for (const tag of preferred) {
    const language = normalizeLanguage(tag);
    if (language) return language;
  }
  return DEFAULT_LANGUAGE;
}

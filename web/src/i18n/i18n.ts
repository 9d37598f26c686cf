import i18next from 'i18next';
import { initReactI18next } from 'react-i18next';
import { DEFAULT_LANGUAGE, type Language, normalizeLanguage } from './languages';
import { en } from './texts/en';
import { es } from './texts/es';
import { ptBR, type TextKey } from './texts/pt-BR';

export type TextParams = Record<string, unknown>;

// Keyed texts live in "keys"; texts written in Portuguese are looked up by
// that text in "ui", whose English and Spanish dictionaries load on demand.
export const i18n = i18next.createInstance();

void i18n.use(initReactI18next).init({
  lng: DEFAULT_LANGUAGE,
  fallbackLng: DEFAULT_LANGUAGE,
  supportedLngs: ['pt-BR', 'en', 'es'],
  ns: ['keys', 'ui'],
  defaultNS: 'keys',
  keySeparator: false,
  nsSeparator: false,
  initAsync: false,
  returnNull: false,
  interpolation: { escapeValue: false },
  // A placeholder without a parameter stays as written.
  missingInterpolationHandler: (_text: string, match: RegExpMatchArray) => match[0],
  resources: {
    'pt-BR': { keys: ptBR, ui: {} },
    en: { keys: en, ui: {} },
    es: { keys: es, ui: {} },
  },
  react: { bindI18n: 'languageChanged', bindI18nStore: 'added' },
});

const dictionaryLoads = new Map<Language, Promise<void>>();

function importDictionary(language: Language): Promise<Record<string, string>> {
  if (language === 'en') return import('./ui/en').then((m) => m.uiEn);
  if (language === 'es') return import('./ui/es').then((m) => m.uiEs);
  return Promise.resolve({});
}

/** Loads the Portuguese-keyed dictionary of a language once; a failed load may be tried again. */
export function loadDictionary(language: Language): Promise<void> {
  let load = dictionaryLoads.get(language);
  if (!load) {
    load = importDictionary(language).then(
      (entries) => {
        i18n.addResourceBundle(language, 'ui', entries, true, true);
      },
      (error: unknown) => {
        dictionaryLoads.delete(language);
        throw error;
      },
    );
    dictionaryLoads.set(language, load);
  }
  return load;
}

export function currentLanguage(): Language {
  return normalizeLanguage(i18n.language) ?? DEFAULT_LANGUAGE;
}

/**
 * With a numeric count, the current language's own forms come first: "_zero" (for 0 only),
 * then its plural category, then "_other"; only when it has none of them does the look-up
 * fall back to pt-BR. (The library alone would take pt-BR's category form before the current
 * language's "_other".)
 */
function pluralKey(ns: 'keys' | 'ui', key: string, params?: TextParams): string {
  const count = params?.count;
  if (typeof count !== 'number') return key;
  const language = currentLanguage();
  const category = new Intl.PluralRules(language).select(count);
  const suffixes = [...(count === 0 ? ['_zero'] : []), `_${category}`, '_other'];
  const own = suffixes.find((suffix) => i18n.getResource(language, ns, key + suffix) !== undefined);
  return own ? key + own : key;
}

/** A built-in keyed text; missing keys fall back to pt-BR, then to the key itself. */
export function t(key: TextKey, params?: TextParams): string {
  return i18n.t(pluralKey('keys', key, params), { ns: 'keys', ...params });
}

/** A text written in Portuguese, shown in the current language when the dictionary has it. */
export function tr(text: string, params?: TextParams): string {
  return i18n.t(pluralKey('ui', text, params), { ns: 'ui', ...params });
}

import { useId } from 'react';
import { useLanguage } from '../../i18n/LanguageProvider';
import { type Language, normalizeLanguage } from '../../i18n/languages';
import { useTexts } from '../../i18n/useTexts';

// Each language is named in itself so that anyone can find their own.
const LANGUAGE_NAMES: Record<Language, string> = {
  'pt-BR': 'Português (Brasil)',
  en: 'English',
  es: 'Español',
};

export function LanguageSelect() {
  const id = useId();
  const { tr } = useTexts();
  const { language, setLanguage } = useLanguage();
  return (
    <div className="field">
      <label htmlFor={id}>{tr('Idioma')}</label>
      <select
        id={id}
        value={language}
        onChange={(event) => {
          const next = normalizeLanguage(event.target.value);
          if (next) setLanguage(next);
        }}
      >
        {Object.entries(LANGUAGE_NAMES).map(([value, name]) => (
          <option key={value} value={value} lang={value}>
            {name}
          </option>
        ))}
      </select>
    </div>
  );
}

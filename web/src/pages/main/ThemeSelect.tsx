import { useId } from 'react';
import { useTexts } from '../../i18n/useTexts';
import { type Theme, useTheme } from '../../ui/theme';

export function ThemeSelect() {
  const id = useId();
  const { tr } = useTexts();
  const { theme, setTheme } = useTheme();
  return (
    <div className="field">
      <label htmlFor={id}>{tr('Tema')}</label>
      <select id={id} value={theme} onChange={(event) => setTheme(event.target.value as Theme)}>
        <option value="system">{tr('Do sistema')}</option>
        <option value="light">{tr('Claro')}</option>
        <option value="dark">{tr('Escuro')}</option>
      </select>
    </div>
  );
}

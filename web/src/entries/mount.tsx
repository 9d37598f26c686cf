import { StrictMode, type ReactNode } from 'react';
import { createRoot } from 'react-dom/client';
import { i18n, loadDictionary } from '../i18n/i18n';
import { startingLanguage } from '../i18n/languages';
import { RootProviders } from './RootProviders';

/** Loads the starting language's dictionary, then renders a page's view inside the root providers. */
export async function mountPage(view: ReactNode): Promise<void> {
  const language = startingLanguage();
  await i18n.changeLanguage(language);
  // Without the dictionary the Portuguese texts show; that is no reason not to start.
  await loadDictionary(language).catch(() => {});
  const container = document.getElementById('root');
  if (!container) throw new Error('The page has no #root element');
  createRoot(container).render(
    <StrictMode>
      <RootProviders>{view}</RootProviders>
    </StrictMode>,
  );
}

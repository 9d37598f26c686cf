import { tr } from '../i18n/i18n';
import { reloadWindow } from './window-location';

/** What a window shows when its view failed to render: never a blank window. */
export function FatalError() {
  return (
    <main className="fatal-error" role="alert">
      <h1>{tr('Não foi possível abrir o Tovira')}</h1>
      <p>
        {tr(
          'O app encontrou um erro inesperado. Seus documentos continuam salvos; o rascunho local de páginas também foi preservado neste navegador.',
        )}
      </p>
      <button type="button" className="button primary" onClick={reloadWindow}>
        {tr('Tentar novamente')}
      </button>
    </main>
  );
}

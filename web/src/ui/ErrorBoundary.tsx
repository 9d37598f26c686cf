import { Component, type ErrorInfo, type ReactNode } from 'react';
import { tr } from '../i18n/i18n';
import { reloadWindow } from './window-location';

interface State {
  failed: boolean;
}

/** The last line of defence: an unexpected failure shows a way back instead of a blank window. */
export class ErrorBoundary extends Component<{ children: ReactNode }, State> {
  state: State = { failed: false };

  static getDerivedStateFromError(): State {
    return { failed: true };
  }

  componentDidCatch(error: Error, info: ErrorInfo) {
    console.error('Tovira stopped rendering', error, info.componentStack);
  }

  render() {
    if (!this.state.failed) return this.props.children;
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
}

import { Link } from 'react-router';
import { useTexts } from '../../i18n/useTexts';

/** Parts of the web application that this build does not carry yet. */
export function NotAvailablePage({ inside = false }: { inside?: boolean }) {
  const { tr } = useTexts();
  const Wrapper = inside ? 'section' : 'main';
  return (
    <Wrapper className="centered">
      <h1>{tr('Página indisponível')}</h1>
      <p>{tr('Esta página ainda não está disponível no aplicativo desktop.')}</p>
      <Link to="/">{tr('Ir para o início')}</Link>
    </Wrapper>
  );
}

export function NotFoundPage() {
  const { tr } = useTexts();
  return (
    <main className="centered">
      <h1>{tr('Página não encontrada')}</h1>
      <Link to="/">{tr('Ir para o início')}</Link>
    </main>
  );
}

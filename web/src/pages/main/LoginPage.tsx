import { useEffect, useState } from 'react';
import { useSearchParams } from 'react-router';
import { useAuth } from '../../auth/auth-context';
import { safeReturnTo } from '../../auth/return-to';
import { useTexts } from '../../i18n/useTexts';
import { Logo } from '../../ui/Logo';
import { Splash } from '../../ui/Splash';
import { replaceWindowLocation } from '../../ui/window-location';
import './login.css';

export function LoginPage() {
  const { isLoading, user, error, loginWithRedirect } = useAuth();
  const { t, tr } = useTexts();
  const [params] = useSearchParams();
  const [waiting, setWaiting] = useState(false);
  const [startFailed, setStartFailed] = useState(false);
  const returnTo = safeReturnTo(params.get('returnTo'));

  useEffect(() => {
    if (!isLoading && user) replaceWindowLocation(returnTo);
  }, [isLoading, user, returnTo]);

  if (isLoading || user) return <Splash message={tr('Verificando sua sessão…')} />;

  const signIn = async () => {
    setWaiting(true);
    setStartFailed(false);
    try {
      await loginWithRedirect();
    } catch {
      // The host's own message is for logs, not for the user.
      setStartFailed(true);
    } finally {
      setWaiting(false);
    }
  };

  const shownError = startFailed ? tr('Não foi possível iniciar o login Brivon.') : error;
  return (
    <main className="login">
      <section className="login-card" aria-labelledby="login-title">
        <Logo />
        <h1 id="login-title">{t('auth.loginTitle')}</h1>
        <p>
          {tr(
            'Use sua conta Brivon. Você será redirecionado para o login central e voltará para o Tovira.',
          )}
        </p>
        {shownError && (
          <p className="alert error" role="alert">
            {shownError}
          </p>
        )}
        <button
          type="button"
          className="button primary wide"
          disabled={waiting}
          aria-busy={waiting}
          onClick={signIn}
        >
          {waiting ? tr('Redirecionando…') : tr('Continuar com a Brivon')}
        </button>
        <p className="hint">
          {tr('Você será levado ao login central da Brivon e voltará para o Tovira.')}
        </p>
      </section>
    </main>
  );
}

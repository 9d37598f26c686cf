import { useEffect } from 'react';
import { Outlet, useLocation } from 'react-router';
import { useAuth } from '../../auth/auth-context';
import { loginLocation } from '../../auth/return-to';
import { useTexts } from '../../i18n/useTexts';
import { Splash } from '../../ui/Splash';
import { replaceWindowLocation } from '../../ui/window-location';
import { DesktopListeners } from './desktop/DesktopListeners';
import { StickyNoteCreation } from './desktop/sticky-note-creation';

/** Guards every route that needs a user; the signed-out window goes to the login page. */
export function AuthenticatedShell() {
  const { isLoading, user, authHeadersReady, isSigningOut, trySilentLogin } = useAuth();
  const { tr } = useTexts();
  // A sign-out sends the window to "/login" itself; no returnTo is wanted then.
  const signedOut = !isLoading && !user && !isSigningOut;
  const { pathname, search, hash } = useLocation();
  const here = `${pathname}${search}${hash}`;

  useEffect(() => {
    if (!signedOut) return;
    let active = true;
    void trySilentLogin().finally(() => {
      if (active) replaceWindowLocation(loginLocation(here));
    });
    return () => {
      active = false;
    };
  }, [signedOut, trySilentLogin, here]);

  if (isLoading || !user) return <Splash message={tr('Verificando sua sessão…')} />;
  if (!authHeadersReady) return <Splash message={tr('Preparando suas credenciais…')} />;
  return (
    <StickyNoteCreation>
      <DesktopListeners />
      <Outlet />
    </StickyNoteCreation>
  );
}

import { useQueryClient } from '@tanstack/react-query';
import { type ReactNode, useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { SESSION_EXPIRED_EVENT } from '../api/client';
import { desktopAuthLogin, desktopAuthLogout, desktopAuthSession } from '../desktop/auth-commands';
import { useTexts } from '../i18n/useTexts';
import { assignWindowLocation } from '../ui/window-location';
import { AuthContext, type AuthState, type AuthUser } from './auth-context';
import { registerAuthHeaderProvider } from './auth-headers';
import { desktopHeaderProvider } from './desktop-header-provider';
import { rememberSessionExpired, takeSessionExpired } from './expired-notice';
import { userFromSession } from './session-user';
import { cancelImageLoads, closeCollaborationConnections } from './sign-out-hooks';
import { removeUserDrafts } from './user-key';

export const SESSION_FAILED_TEXT = 'Não foi possível concluir o login.';
export const SESSION_EXPIRED_TEXT = 'Sua sessão expirou. Entre novamente.';

interface SessionState {
  isLoading: boolean;
  user: AuthUser | null;
  /** Kept in Portuguese and shown in the current language. */
  error: string | null;
}

function useHostSession() {
  const [session, setSession] = useState<SessionState>({
    isLoading: true,
    user: null,
    error: null,
  });
  useEffect(() => {
    let mounted = true;
    desktopAuthSession().then(
      (view) => {
        // Asking forgets the reason: a discarded run (StrictMode mounts twice) must leave it.
        if (!mounted) return;
        const user = userFromSession(view);
        const expired = takeSessionExpired();
        setSession({
          isLoading: false,
          user,
          error: !user && expired ? SESSION_EXPIRED_TEXT : null,
        });
      },
      () => mounted && setSession({ isLoading: false, user: null, error: SESSION_FAILED_TEXT }),
    );
    return () => {
      mounted = false;
    };
  }, []);
  return [session, setSession] as const;
}

/** Registers the header provider for the signed-in identity; gives the identity it is ready for. */
function useHeaderRegistration(identityKey: string | null): string | null {
  const [readyFor, setReadyFor] = useState<string | null>(null);
  useEffect(() => {
    if (!identityKey) return;
    const remove = registerAuthHeaderProvider(desktopHeaderProvider);
    setReadyFor(identityKey);
    return remove;
  }, [identityKey]);
  return readyFor;
}

/** Clears every cached answer when a different user signs in. */
function useCacheReset(identityKey: string | null) {
  const queryClient = useQueryClient();
  const previous = useRef<string | null>(null);
  useEffect(() => {
    if (!identityKey) return;
    if (previous.current && previous.current !== identityKey) queryClient.clear();
    previous.current = identityKey;
  }, [identityKey, queryClient]);
}

export function AuthProvider({ children }: { children: ReactNode }) {
  const { tr } = useTexts();
  const [session, setSession] = useHostSession();
  const identityKey = session.user ? `desktop:${session.user.sub}` : null;
  const readyFor = useHeaderRegistration(identityKey);
  useCacheReset(identityKey);
  const signingOut = useRef(false);
  const [isSigningOut, setSigningOut] = useState(false);

  useEffect(() => {
    const expire = () => {
      // The user's own sign-out, under way, ends the session itself: a request that meets it
      // is no news, and must neither say the session expired nor sign out a second time.
      if (signingOut.current) return;
      try {
        closeCollaborationConnections();
      } catch {
        // The host's sign-out below matters more than a connection that would not close.
      }
      setSession({ isLoading: false, user: null, error: SESSION_EXPIRED_TEXT });
      // The shell reloads the window on the login page, which then says why.
      rememberSessionExpired();
      desktopAuthLogout().catch(() => {});
    };
    window.addEventListener(SESSION_EXPIRED_EVENT, expire);
    return () => window.removeEventListener(SESSION_EXPIRED_EVENT, expire);
  }, [setSession]);

  const loginWithRedirect = useCallback(async () => {
    const view = await desktopAuthLogin();
    setSession({ isLoading: false, user: userFromSession(view), error: null });
  }, [setSession]);

  const trySilentLogin = useCallback(async () => {}, []);

  const user = session.user;
  const logout = useCallback(async () => {
    if (signingOut.current) return;
    signingOut.current = true;
    setSigningOut(true);
    // Each clean-up runs on its own: a failing one must never keep the host's sign-out from
    // running, or the login page would sign the user straight back in.
    const steps = [
      () => user && removeUserDrafts(user.sub),
      cancelImageLoads,
      closeCollaborationConnections,
    ];
    for (const step of steps) {
      try {
        step();
      } catch {
        // Local clean-up is best effort.
      }
    }
    await desktopAuthLogout().catch(() => {});
    setSession({ isLoading: false, user: null, error: null });
    assignWindowLocation('/login');
  }, [user, setSession]);

  const value = useMemo<AuthState>(
    () => ({
      isLoading: session.isLoading,
      user,
      isAuthenticated: user !== null,
      authMethod: user ? 'desktop' : null,
      authHeadersReady: identityKey !== null && readyFor === identityKey,
      error: session.error ? tr(session.error) : null,
      isSigningOut,
      loginWithRedirect,
      trySilentLogin,
      logout,
    }),
    [
      session,
      user,
      identityKey,
      readyFor,
      tr,
      isSigningOut,
      loginWithRedirect,
      trySilentLogin,
      logout,
    ],
  );

  return <AuthContext.Provider value={value}>{children}</AuthContext.Provider>;
}

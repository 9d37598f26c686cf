import { createContext, useContext } from 'react';

export interface AuthUser {
  id: string;
  sub: string;
  name?: string;
  email?: string;
  picture?: string;
}

export interface AuthState {
  isLoading: boolean;
  user: AuthUser | null;
  isAuthenticated: boolean;
  authMethod: 'desktop' | null;
  authHeadersReady: boolean;
  /** The last sign-in error, in the current language. */
  error: string | null;
  /** A sign-out is under way; the window is about to go to the login page. */
  isSigningOut: boolean;
  loginWithRedirect(): Promise<void>;
  trySilentLogin(): Promise<void>;
  logout(): Promise<void>;
}

export const AuthContext = createContext<AuthState | null>(null);

export function useAuth(): AuthState {
  const auth = useContext(AuthContext);
  if (!auth) throw new Error('useAuth must be used inside AuthProvider');
  return auth;
}

import { loadAuthCommandBindings } from './bindings';
import { isDesktopHost } from './host';
import type { AuthSessionView } from './types';

export const LOGIN_OUTSIDE_HOST_MESSAGE = 'Login da conta disponível apenas no aplicativo desktop.';

async function authCall<T>(name: string, outside: T): Promise<T> {
  if (!isDesktopHost()) return outside;
  const { invoke } = await loadAuthCommandBindings();
  return invoke<T>(name, {});
}

export const desktopAuthSession = () =>
  authCall<AuthSessionView | null>('desktop_auth_session', null);

export async function desktopAuthLogin(): Promise<AuthSessionView> {
  if (!isDesktopHost()) throw new Error(LOGIN_OUTSIDE_HOST_MESSAGE);
  const { invoke } = await loadAuthCommandBindings();
  return invoke<AuthSessionView>('desktop_auth_login', {});
}

export async function desktopAuthLogout(): Promise<void> {
  await authCall<unknown>('desktop_auth_logout', undefined);
}

export const desktopAuthAccessToken = () =>
  authCall<string | null>('desktop_auth_access_token', null);

export const desktopAuthRefresh = () => authCall<string | null>('desktop_auth_refresh', null);

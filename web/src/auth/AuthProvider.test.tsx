import { act, render, screen, waitFor } from '@testing-library/react';
import { StrictMode } from 'react';
import { describe, expect, it, vi } from 'vitest';
import { SESSION_EXPIRED_EVENT } from '../api/client';
import { installFakeHost } from '../test/fake-host';
import { RootProviders } from '../entries/RootProviders';
import { SIGNED_IN, renderWithProviders, testQueryClient } from '../test/render';
import { assignWindowLocation } from '../ui/window-location';
import { type AuthState, useAuth } from './auth-context';
import { getAuthHeaders } from './auth-headers';
import { rememberSessionExpired } from './expired-notice';
import * as signOutHooks from './sign-out-hooks';
import { registerCollaborationConnection, registerImageLoad } from './sign-out-hooks';

vi.mock('../ui/window-location', () => ({
  assignWindowLocation: vi.fn(),
  replaceWindowLocation: vi.fn(),
  reloadWindow: vi.fn(),
}));

let auth: AuthState;
function Probe() {
  auth = useAuth();
  return (
    <p data-testid="state">
      {auth.isLoading ? 'loading' : (auth.user?.id ?? 'none')}|{String(auth.authHeadersReady)}|
      {auth.error ?? ''}
    </p>
  );
}

const state = () => screen.getByTestId('state').textContent;

describe('AuthProvider in the host', () => {
  it('builds the user from the session and registers the auth headers', async () => {
    installFakeHost(SIGNED_IN);
    renderWithProviders(<Probe />);
    await waitFor(() => expect(state()).toBe('user-ana|true|'));
    expect(auth.user).toEqual({
      id: 'user-ana',
      sub: 'user-ana',
      name: 'Ana',
      email: 'ana@tovira.test',
    });
    expect(auth.authMethod).toBe('desktop');
    await expect(getAuthHeaders()).resolves.toEqual({ Authorization: 'Bearer token-1' });
  });

  it.each([
    ['the host has no token', null],
    ['the token request fails', () => Promise.reject(new Error('vault locked'))],
  ])('sends no token when %s', async (_name, answer) => {
    installFakeHost({ ...SIGNED_IN, desktop_auth_access_token: answer });
    renderWithProviders(<Probe />);
    await waitFor(() => expect(state()).toBe('user-ana|true|'));
    await expect(getAuthHeaders()).resolves.toEqual({});
  });

  it('shows the sign-in error when the session question fails', async () => {
    installFakeHost({ desktop_auth_session: () => Promise.reject(new Error('x')) });
    renderWithProviders(<Probe />);
    await waitFor(() => expect(state()).toBe('none|false|Não foi possível concluir o login.'));
  });

  it('signs out on session expiry and closes collaboration connections', async () => {
    const host = installFakeHost(SIGNED_IN);
    const close = vi.fn();
    registerCollaborationConnection(close);
    renderWithProviders(<Probe />);
    await waitFor(() => expect(state()).toBe('user-ana|true|'));

    act(() => void window.dispatchEvent(new Event(SESSION_EXPIRED_EVENT)));

    await waitFor(() => expect(state()).toBe('none|false|Sua sessão expirou. Entre novamente.'));
    expect(host.callsOf('desktop_auth_logout')).toHaveLength(1);
    expect(close).toHaveBeenCalledTimes(1);
    await expect(getAuthHeaders()).resolves.toEqual({});
  });

  it('the page loaded after a session expiry says why, once', async () => {
    installFakeHost(SIGNED_IN);
    const first = renderWithProviders(<Probe />);
    await waitFor(() => expect(state()).toBe('user-ana|true|'));
    act(() => void window.dispatchEvent(new Event(SESSION_EXPIRED_EVENT)));
    await waitFor(() => expect(state()).toBe('none|false|Sua sessão expirou. Entre novamente.'));
    first.unmount();

    // The login page, loaded anew in the same window.
    installFakeHost({ desktop_auth_session: null });
    const login = renderWithProviders(<Probe />);
    await waitFor(() => expect(state()).toBe('none|false|Sua sessão expirou. Entre novamente.'));
    login.unmount();
    renderWithProviders(<Probe />);
    await waitFor(() => expect(state()).toBe('none|false|'));
  });

  it("an expiry during the user's own sign-out is not reported as one", async () => {
    const host = installFakeHost(SIGNED_IN);
    const signedIn = renderWithProviders(<Probe />);
    await waitFor(() => expect(state()).toBe('user-ana|true|'));
    const release = host.hold('desktop_auth_logout');
    let signingOut!: Promise<void>;
    act(() => void (signingOut = auth.logout()));
    // A request made meanwhile finds the session going: 401, no new token, 401 again.
    act(() => void window.dispatchEvent(new Event(SESSION_EXPIRED_EVENT)));
    release();
    await act(() => signingOut);
    expect(host.callsOf('desktop_auth_logout')).toHaveLength(1);
    expect(assignWindowLocation).toHaveBeenCalledExactlyOnceWith('/login');
    expect(state()).toBe('none|false|');
    signedIn.unmount();

    // The login page it goes to gives no reason.
    installFakeHost({ desktop_auth_session: null });
    renderWithProviders(<Probe />);
    await waitFor(() => expect(state()).toBe('none|false|'));
  });

  it('says why under StrictMode too, where the first session question is discarded', async () => {
    rememberSessionExpired();
    installFakeHost({ desktop_auth_session: null });
    render(
      <StrictMode>
        <RootProviders client={testQueryClient()}>
          <Probe />
        </RootProviders>
      </StrictMode>,
    );
    await waitFor(() => expect(state()).toBe('none|false|Sua sessão expirou. Entre novamente.'));
  });

  it("logout removes the user's drafts, signs out once and goes to /login", async () => {
    const host = installFakeHost(SIGNED_IN);
    localStorage.setItem('tovira:poc:page:user-ana:doc-1', '{}');
    localStorage.setItem('tovira:poc:page:user-bruno:doc-1', '{}');
    renderWithProviders(<Probe />);
    await waitFor(() => expect(state()).toBe('user-ana|true|'));

    await act(() => Promise.all([auth.logout(), auth.logout()]));

    expect(host.callsOf('desktop_auth_logout')).toHaveLength(1);
    expect(Object.keys(localStorage)).toEqual(['tovira:poc:page:user-bruno:doc-1']);
    expect(assignWindowLocation).toHaveBeenCalledExactlyOnceWith('/login');
    expect(state()).toBe('none|false|');
  });

  it.each([
    [
      'local storage fails',
      () =>
        vi.spyOn(Storage.prototype, 'key').mockImplementation(() => {
          throw new DOMException('denied', 'SecurityError');
        }),
    ],
    [
      'a clean-up throws',
      () => {
        registerImageLoad(() => {
          throw new Error('image');
        });
        vi.spyOn(signOutHooks, 'closeCollaborationConnections').mockImplementation(() => {
          throw new Error('socket');
        });
      },
    ],
  ])('logout still signs out in the host when %s', async (_name, breakIt) => {
    const host = installFakeHost(SIGNED_IN);
    localStorage.setItem('tovira:poc:page:user-ana:doc-1', '{}');
    renderWithProviders(<Probe />);
    await waitFor(() => expect(state()).toBe('user-ana|true|'));
    breakIt();
    await act(() => auth.logout());
    expect(host.callsOf('desktop_auth_logout')).toHaveLength(1);
    expect(assignWindowLocation).toHaveBeenCalledWith('/login');
    expect(state()).toBe('none|false|');
  });

  it('logout still ends at /login when the host fails', async () => {
    installFakeHost({ ...SIGNED_IN, desktop_auth_logout: () => Promise.reject(new Error('x')) });
    renderWithProviders(<Probe />);
    await waitFor(() => expect(state()).toBe('user-ana|true|'));
    await act(() => auth.logout());
    expect(assignWindowLocation).toHaveBeenCalledWith('/login');
  });

  it('clears the query cache when a different user signs in', async () => {
    installFakeHost({
      ...SIGNED_IN,
      desktop_auth_login: { user: { sub: 'user-bruno', name: null, email: '', picture: null } },
    });
    const { client } = renderWithProviders(<Probe />);
    await waitFor(() => expect(state()).toBe('user-ana|true|'));
    client.setQueryData(['workspaces'], [{ id: 'ana-space' }]);

    await act(() => auth.loginWithRedirect());

    await waitFor(() => expect(state()).toBe('user-bruno|true|'));
    expect(auth.user).toEqual({ id: 'user-bruno', sub: 'user-bruno' });
    expect(client.getQueryData(['workspaces'])).toBeUndefined();
  });
});

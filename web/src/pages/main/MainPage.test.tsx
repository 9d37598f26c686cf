import type { QueryClient } from '@tanstack/react-query';
import { act, fireEvent, screen, waitFor, within } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import { installFakeHost } from '../../test/fake-host';
import { SIGNED_IN, jsonResponse, renderMainPage } from '../../test/render';
import { assignWindowLocation, replaceWindowLocation } from '../../ui/window-location';

vi.mock('../../ui/window-location', () => ({
  assignWindowLocation: vi.fn(),
  replaceWindowLocation: vi.fn(),
  reloadWindow: vi.fn(),
}));

const WORKSPACES = {
  workspaces: [
    { id: 'ws-1', name: 'Produto', role: 'owner' },
    { id: 'ws-2', name: 'Pessoal', role: 'viewer' },
  ],
};
const DOCUMENTS = {
  documents: [
    { id: 'doc-1', title: 'Plano', kind: 'page', parentId: null, deletedAt: null },
    { id: 'doc-2', title: '', kind: 'page', parentId: 'doc-1', deletedAt: null },
    { id: 'doc-3', title: 'Lixo', kind: 'page', parentId: null, deletedAt: '2024-01-01T00:00:00Z' },
  ],
};
const CONTENT = {
  documentId: 'doc-1',
  generation: 1,
  engine: 'tovira.page.html',
  schemaVersion: 1,
  revision: 3,
  html: '<p>Olá <strong>mundo</strong></p><img src="x" onerror="window.__pwned=1"><script>window.__pwned=2</script>',
  json: null,
  checksum: null,
  byteSize: 10,
  updatedAt: '2024-01-01T00:00:00Z',
  updatedBy: 'user-ana',
};

function api(routes: Record<string, unknown>) {
  vi.mocked(fetch).mockImplementation(async (url) => {
    const path = new URL(String(url)).pathname.replace(/^\/api/, '');
    return path in routes
      ? jsonResponse(200, routes[path])
      : jsonResponse(404, { error: { code: 'NOT_FOUND' } });
  });
}

describe('authenticated shell', () => {
  it('treats the page file the host opens, "/index.html", as the home route', async () => {
    installFakeHost({ desktop_auth_session: null });
    renderMainPage('/index.html');
    await waitFor(() => expect(replaceWindowLocation).toHaveBeenCalledWith('/login?returnTo=%2F'));
    expect(screen.queryByText('Página não encontrada')).toBeNull();
  });

  it('sends a signed-out window to the login page with where it was', async () => {
    installFakeHost({ desktop_auth_session: null });
    renderMainPage('/w/ws-1/d/doc-1?x=1');
    await waitFor(() =>
      expect(replaceWindowLocation).toHaveBeenCalledWith(
        '/login?returnTo=%2Fw%2Fws-1%2Fd%2Fdoc-1%3Fx%3D1',
      ),
    );
  });

  it('opens the last workspace from "/" and remembers the one in the route', async () => {
    installFakeHost(SIGNED_IN);
    localStorage.setItem('tovira:desktop:last-workspace', 'ws-2');
    api({ '/workspaces': WORKSPACES, '/workspaces/ws-2/documents': { documents: [] } });
    const { router } = renderMainPage('/');
    await waitFor(() => expect(router.state.location.pathname).toBe('/w/ws-2'));
    expect(await screen.findByRole('heading', { name: 'Pessoal' })).toBeTruthy();
    await router.navigate('/w/ws-1');
    await waitFor(() => expect(localStorage.getItem('tovira:desktop:last-workspace')).toBe('ws-1'));
  });

  it('shows the document tree and a sanitised page', async () => {
    installFakeHost(SIGNED_IN);
    api({
      '/workspaces': WORKSPACES,
      '/workspaces/ws-1/documents': DOCUMENTS,
      '/workspaces/ws-1/documents/doc-1/page-content': CONTENT,
    });
    renderMainPage('/w/ws-1/d/doc-1');
    expect(await screen.findByRole('heading', { level: 1, name: 'Plano' })).toBeTruthy();
    const tree = screen.getByRole('navigation', { name: 'Documentos' });
    expect([...tree.querySelectorAll('a')].map((link) => link.textContent)).toEqual([
      '📄Plano',
      '📄Sem título',
    ]);
    const content = await screen.findByText('mundo');
    const html = content.closest('.page-content')!.innerHTML;
    expect(html).not.toMatch(/onerror|script/i);
  });

  it('reads the list again for a document it lacks before saying it does not exist', async () => {
    installFakeHost(SIGNED_IN);
    let documents = { documents: [DOCUMENTS.documents[0]] };
    vi.mocked(fetch).mockImplementation(async (url) => {
      const path = new URL(String(url)).pathname.replace(/^\/api/, '');
      if (path === '/workspaces') return jsonResponse(200, WORKSPACES);
      if (path === '/workspaces/ws-1/documents') return jsonResponse(200, documents);
      return jsonResponse(200, { ...CONTENT, documentId: 'doc-new', html: '<p>novo</p>' });
    });
    const { router } = renderMainPage('/w/ws-1/d/doc-1');
    expect(await screen.findByRole('heading', { level: 1, name: 'Plano' })).toBeTruthy();

    documents = {
      documents: [
        ...documents.documents,
        { id: 'doc-new', title: 'Novo', kind: 'page', parentId: null, deletedAt: null },
      ],
    };
    await router.navigate('/w/ws-1/d/doc-new');
    expect(await screen.findByRole('heading', { level: 1, name: 'Novo' })).toBeTruthy();
    expect(screen.queryByRole('alert')).toBeNull();

    await router.navigate('/w/ws-1/d/doc-gone');
    expect(
      await screen.findByText('Este documento não existe, foi excluído ou você não tem acesso.'),
    ).toBeTruthy();
  });

  it('shows an answer of the wrong shape as a readable error', async () => {
    installFakeHost(SIGNED_IN);
    api({ '/workspaces': { workspaces: [{ id: 'ws-1', name: 'Produto', role: 'admin' }] } });
    renderMainPage('/');
    const alert = await screen.findByRole('alert');
    expect(alert.textContent).toContain('A API respondeu em um formato inesperado (espaços)');
    expect(screen.getByRole('button', { name: 'Tentar novamente' })).toBeTruthy();
  });
});

describe('a background read that fails', () => {
  // Lists read again after a change elsewhere (a sticky note from the tray, a hand-off):
  // a failure must not take away what is already shown.
  function failingApi(routes: Record<string, unknown>) {
    const state = { failing: false };
    vi.mocked(fetch).mockImplementation(async (url) => {
      const path = new URL(String(url)).pathname.replace(/^\/api/, '');
      if (state.failing) return jsonResponse(500, { error: { code: 'INTERNAL' } });
      return path in routes
        ? jsonResponse(200, routes[path])
        : jsonResponse(404, { error: { code: 'NOT_FOUND' } });
    });
    return state;
  }
  const failEverything = async (client: QueryClient, state: { failing: boolean }) => {
    state.failing = true;
    await act(() => client.refetchQueries());
    await waitFor(() =>
      expect(
        client
          .getQueryCache()
          .getAll()
          .map((query) => query.state.status),
      ).not.toContain('success'),
    );
  };

  it('keeps the open page and the sidebar', async () => {
    installFakeHost(SIGNED_IN);
    const state = failingApi({
      '/workspaces': WORKSPACES,
      '/workspaces/ws-1/documents': DOCUMENTS,
      '/workspaces/ws-1/documents/doc-1/page-content': CONTENT,
    });
    const { client, router } = renderMainPage('/w/ws-1/d/doc-1');
    await screen.findByText('mundo');
    await failEverything(client, state);

    expect(screen.getByRole('heading', { level: 1, name: 'Plano' })).toBeTruthy();
    expect(screen.getByText('mundo')).toBeTruthy();
    expect(screen.getByRole('navigation', { name: 'Documentos' }).textContent).toContain('Plano');
    expect(screen.getByRole('combobox', { name: 'Espaço' })).toBeTruthy();
    expect(screen.queryByText('Ocorreu um erro interno. Tente novamente em instantes.')).toBeNull();

    // A document the list lacks cannot be said not to exist while the list cannot be read.
    await act(() => router.navigate('/w/ws-1/d/doc-new'));
    const alert = within(await screen.findByRole('main')).getByRole('alert');
    expect(alert.textContent).toContain('Ocorreu um erro interno. Tente novamente em instantes.');
    expect(screen.getByRole('navigation', { name: 'Documentos' }).textContent).toContain('Plano');
  });

  it('keeps the home page of a user without workspaces', async () => {
    installFakeHost(SIGNED_IN);
    const state = failingApi({ '/workspaces': { workspaces: [] } });
    const { client } = renderMainPage('/');
    await screen.findByRole('heading', { name: 'Nenhum espaço por aqui' });
    await failEverything(client, state);
    expect(screen.getByRole('heading', { name: 'Nenhum espaço por aqui' })).toBeTruthy();
    expect(screen.queryByRole('alert')).toBeNull();
  });
});

it('logging out goes to "/login" without a returnTo', async () => {
  const host = installFakeHost(SIGNED_IN);
  api({ '/workspaces': WORKSPACES, '/workspaces/ws-1/documents': { documents: [] } });
  renderMainPage('/w/ws-1');
  fireEvent.click(await screen.findByRole('button', { name: 'Sair' }));
  await waitFor(() => expect(assignWindowLocation).toHaveBeenCalledWith('/login'));
  expect(host.callsOf('desktop_auth_logout')).toHaveLength(1);
  expect(replaceWindowLocation).not.toHaveBeenCalled();
});

describe('login page', () => {
  it("shows its own text when the host refuses, never the host's", async () => {
    installFakeHost({
      desktop_auth_session: null,
      desktop_auth_login: () => Promise.reject(new Error('porta 53682 ocupada')),
    });
    renderMainPage('/login');
    const button = await screen.findByRole('button', { name: 'Continuar com a Brivon' });
    expect(screen.getByRole('heading', { name: 'Entrar no Tovira' })).toBeTruthy();

    fireEvent.click(button);

    expect((await screen.findByRole('alert')).textContent).toBe(
      'Não foi possível iniciar o login Brivon.',
    );
    expect(screen.queryByText(/53682/)).toBeNull();
    expect((button as HTMLButtonElement).disabled).toBe(false);
  });

  it.each([
    ['/login?returnTo=%2Fw%2Fws-1', '/w/ws-1'],
    ['/login?returnTo=%2F%2Fevil.example', '/'],
    ['/login?returnTo=https%3A%2F%2Fevil.example%2F', '/'],
    ['/login?returnTo=%2Flogin%3Fx', '/'],
    ['/login', '/'],
  ])('after sign-in %s goes to %s', async (path, target) => {
    installFakeHost({
      desktop_auth_session: null,
      desktop_auth_login: SIGNED_IN.desktop_auth_session,
    });
    renderMainPage(path);
    fireEvent.click(await screen.findByRole('button', { name: 'Continuar com a Brivon' }));
    await waitFor(() => expect(replaceWindowLocation).toHaveBeenCalledWith(target));
  });
});

import type { QueryClient } from '@tanstack/react-query';
import { act, fireEvent, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { describe, expect, it, vi } from 'vitest';
import { installFakeHost } from '../../test/fake-host';
import { SIGNED_IN, jsonResponse, renderWithProviders } from '../../test/render';
import { reloadWindow } from '../../ui/window-location';
import { SearchPage } from './SearchPage';

vi.mock('../../ui/window-location', () => ({
  assignWindowLocation: vi.fn(),
  replaceWindowLocation: vi.fn(),
  reloadWindow: vi.fn(),
}));

const WORKSPACES = {
  workspaces: [
    { id: 'ws-1', name: 'Produto', role: 'owner' },
    { id: 'ws-2', name: 'Pessoal', role: 'editor' },
  ],
};
const DOCUMENTS = {
  documents: [
    { id: 'root', title: 'Pesquisa', kind: 'page', parentId: null },
    ...Array.from({ length: 25 }, (_, n) => ({
      id: `nota-${n}`,
      title: `Nota ${n}`,
      kind: 'page',
      parentId: 'root',
    })),
  ],
};

const hit = (n: number) => ({
  document: DOCUMENTS.documents[n + 1],
  match: 'title',
  snippet: n === 0 ? 'uma <b>nota</b> (com regex .*)' : null,
});

/** The workspace API with a search of 25 hits by pages of 20; every search URL is kept. */
function api(workspaces = WORKSPACES) {
  const searches: URL[] = [];
  vi.mocked(fetch).mockImplementation(async (input) => {
    const url = new URL(String(input));
    const path = url.pathname.replace(/^\/api/, '');
    if (path === '/workspaces') return jsonResponse(200, workspaces);
    if (path.endsWith('/documents')) return jsonResponse(200, DOCUMENTS);
    if (path.endsWith('/members')) return jsonResponse(200, { members: [] });
    if (path.endsWith('/search')) {
      searches.push(url);
      const offset = Number(url.searchParams.get('offset') ?? 0);
      const results = Array.from({ length: Math.min(20, 25 - offset) }, (_, n) => hit(offset + n));
      return jsonResponse(200, { query: 'nota', results, hasMore: offset + 20 < 25 });
    }
    return jsonResponse(404, { error: { code: 'NOT_FOUND' } });
  });
  return searches;
}

const field = () => screen.getByRole('combobox', { name: 'Busque páginas, quadros e coleções…' });
const active = () => field().getAttribute('aria-activedescendant');
const rows = () => within(screen.getByRole('listbox')).getAllByRole('option');
const key = (name: string) => fireEvent.keyDown(field(), { key: name });

async function searchFor(text: string) {
  fireEvent.change(
    await screen.findByRole('combobox', { name: 'Busque páginas, quadros e coleções…' }),
    { target: { value: text } },
  );
}

describe('quick search page', () => {
  it('pages through results by keyboard and opens the chosen one in the main window', async () => {
    const host = installFakeHost(SIGNED_IN, { label: 'desktop-search' });
    const searches = api();
    renderWithProviders(<SearchPage />);
    await searchFor('nota');
    await screen.findByRole('option', { name: /Nota 19/ });
    expect(rows()).toHaveLength(21);
    expect(screen.getByText('20 resultados carregados')).toBeTruthy();
    expect(searches.map((url) => url.search)).toEqual(['?q=nota']);

    key('ArrowUp');
    expect(active()).toBe('search-load-more');
    key('Enter');
    await screen.findByRole('option', { name: /Nota 24/ });
    expect(searches.map((url) => url.search)).toEqual(['?q=nota', '?q=nota&offset=20']);
    expect(rows()).toHaveLength(25);
    expect(screen.getByText('25 resultados')).toBeTruthy();

    expect(active()).toBe('search-hit-nota-20');
    for (let step = 0; step < 6; step += 1) key('ArrowDown');
    expect(active()).toBe('search-hit-nota-1');
    key('Enter');
    await waitFor(() =>
      expect(host.callsOf('open_desktop_document')).toEqual([
        { workspaceId: 'ws-1', documentId: 'nota-1' },
      ]),
    );
  });

  it("drops the previous workspace's results while the chosen one's search loads", async () => {
    const host = installFakeHost(SIGNED_IN, { label: 'desktop-search' });
    api();
    const answer = vi.mocked(fetch).getMockImplementation()!;
    vi.mocked(fetch).mockImplementation((input, init) =>
      String(input).includes('/ws-2/search') ? new Promise(() => {}) : answer(input, init),
    );
    renderWithProviders(<SearchPage />);
    await searchFor('nota');
    await screen.findByRole('option', { name: /Nota 0/ });
    fireEvent.change(screen.getByRole('combobox', { name: 'Espaço da busca' }), {
      target: { value: 'ws-2' },
    });
    await waitFor(() => expect(screen.queryByRole('option', { name: /Nota 0/ })).toBeNull());
    key('Enter');
    await new Promise((resolve) => setTimeout(resolve, 50));
    expect(host.callsOf('open_desktop_document')).toEqual([]);
  });

  it('shows the path and highlights the query as text, markup and regex characters included', async () => {
    installFakeHost(SIGNED_IN, { label: 'desktop-search' });
    api();
    renderWithProviders(<SearchPage />);
    await searchFor('nota');
    const first = await screen.findByRole('option', { name: /Nota 0/ });
    expect(first.textContent).toContain('Pesquisa');
    expect(first.textContent).toContain('uma <b>nota</b> (com regex .*)');
    expect([...first.querySelectorAll('mark')].map((mark) => mark.textContent)).toEqual([
      'Nota',
      'nota',
    ]);
    expect(first.querySelector('b')).toBeNull();
  });

  it('tells the user when opening fails, until the next attempt', async () => {
    installFakeHost(
      {
        ...SIGNED_IN,
        open_desktop_document: () => {
          throw new Error('A janela principal do Tovira não está disponível.');
        },
      },
      { label: 'desktop-search' },
    );
    api();
    renderWithProviders(<SearchPage />);
    await searchFor('nota');
    fireEvent.click(await screen.findByRole('option', { name: /^Nota 2(?!\d)/ }));
    expect(
      await screen.findByText('Não foi possível abrir o documento na janela principal.'),
    ).toBeTruthy();
  });

  it('a failed search says so with the error and searches again on request', async () => {
    installFakeHost(SIGNED_IN, { label: 'desktop-search' });
    const searches = api();
    const answer = vi.mocked(fetch).getMockImplementation()!;
    vi.mocked(fetch).mockImplementation(async (input, init) =>
      String(input).includes('/search') && searches.length === 0
        ? (searches.push(new URL(String(input))),
          jsonResponse(500, { error: { code: 'INTERNAL', message: 'boom' } }))
        : answer(input, init),
    );
    renderWithProviders(<SearchPage />);
    await searchFor('nota');
    const alert = await screen.findByRole('alert');
    expect(alert.textContent).toContain('Não foi possível buscar');
    expect(alert.textContent).toContain('Ocorreu um erro interno. Tente novamente em instantes.');
    await userEvent.click(within(alert).getByRole('button', { name: 'Tentar novamente' }));
    await screen.findByRole('option', { name: /Nota 19/ });
    expect(searches).toHaveLength(2);
    expect(document.activeElement).toBe(field());
  });

  it.each([
    {
      name: 'loading more',
      fails: (url: URL, failed: URL[]) => url.searchParams.has('offset') && failed.length === 0,
      trigger: async () => {
        key('ArrowUp');
        key('Enter');
      },
      retried: '?q=nota&offset=20',
      after: /Nota 24/,
    },
    {
      name: 'a refresh',
      fails: (_url: URL, failed: URL[], searches: URL[]) =>
        searches.length === 1 && failed.length === 0,
      trigger: async (client: QueryClient) => {
        await act(() => client.invalidateQueries().catch(() => {}));
      },
      retried: '?q=nota',
      after: /Nota 19/,
    },
  ])(
    'a failed search while results are shown ($name) says so, keeps them and retries',
    async ({ fails, trigger, retried, after }) => {
      installFakeHost(SIGNED_IN, { label: 'desktop-search' });
      const searches = api();
      const failed: URL[] = [];
      const answer = vi.mocked(fetch).getMockImplementation()!;
      vi.mocked(fetch).mockImplementation(async (input, init) => {
        const url = new URL(String(input));
        if (!url.pathname.endsWith('/search') || !fails(url, failed, searches)) {
          return answer(input, init);
        }
        failed.push(url);
        return jsonResponse(500, { error: { code: 'INTERNAL', message: 'boom' } });
      });
      const { client } = renderWithProviders(<SearchPage />);
      await searchFor('nota');
      await screen.findByRole('option', { name: /Nota 19/ });
      await trigger(client);

      const alert = await screen.findByRole('alert');
      expect(alert.textContent).toContain('Não foi possível buscar');
      expect(alert.textContent).toContain('Ocorreu um erro interno. Tente novamente em instantes.');
      expect(rows()).toHaveLength(21);
      expect(failed.map((url) => url.search)).toEqual([retried]);

      await userEvent.click(within(alert).getByRole('button', { name: 'Tentar novamente' }));
      await screen.findByRole('option', { name: after });
      await waitFor(() => expect(screen.queryByRole('alert')).toBeNull());
      expect(searches.at(-1)?.search).toBe(retried);
      // The button went with the alert: the keys work in the field again.
      expect(document.activeElement).toBe(field());
    },
  );

  it('sends nothing for one character', async () => {
    installFakeHost(SIGNED_IN, { label: 'desktop-search' });
    const searches = api();
    renderWithProviders(<SearchPage />);
    await searchFor('  n ');
    expect(
      await screen.findByText('Digite ao menos 2 caracteres para buscar documentos.'),
    ).toBeTruthy();
    await new Promise((resolve) => setTimeout(resolve, 300));
    expect(searches).toEqual([]);
  });

  it('starts over when shown again, keeping the chosen workspace', async () => {
    const host = installFakeHost(SIGNED_IN, { label: 'desktop-search' });
    const searches = api();
    renderWithProviders(<SearchPage />);
    fireEvent.change(await screen.findByRole('combobox', { name: 'Espaço da busca' }), {
      target: { value: 'ws-2' },
    });
    await searchFor('nota');
    fireEvent.click(screen.getByRole('button', { name: 'Filtros' }));
    fireEvent.change(screen.getByRole('combobox', { name: 'Tipo' }), {
      target: { value: 'board' },
    });
    await waitFor(() => expect(searches.at(-1)?.search).toBe('?q=nota&kind=board'));
    expect(searches.at(-1)?.pathname).toBe('/api/workspaces/ws-2/search');

    act(() => host.emit('desktop:search-opened'));

    await waitFor(() => expect(field()).toHaveProperty('value', ''));
    expect(screen.queryByRole('button', { name: 'Filtros' })).toBeNull();
    expect(screen.getByText('Busque qualquer coisa no Tovira')).toBeTruthy();
    expect(screen.getByRole('combobox', { name: 'Espaço da busca' })).toHaveProperty(
      'value',
      'ws-2',
    );
    expect(localStorage.getItem('tovira:desktop:last-workspace')).toBe('ws-2');
  });

  it('hides on Escape unless something inside handled it', async () => {
    const host = installFakeHost(SIGNED_IN, { label: 'desktop-search' });
    api();
    renderWithProviders(<SearchPage />);
    await screen.findByRole('combobox', { name: 'Busque páginas, quadros e coleções…' });
    const handled = new KeyboardEvent('keydown', {
      key: 'Escape',
      bubbles: true,
      cancelable: true,
    });
    handled.preventDefault();
    field().dispatchEvent(handled);
    expect(host.callsOf('hide_desktop_search')).toHaveLength(0);
    key('Escape');
    await waitFor(() => expect(host.callsOf('hide_desktop_search')).toHaveLength(1));
  });

  it('signed out: asks to sign in and Escape does nothing', async () => {
    const host = installFakeHost({ desktop_auth_session: null }, { label: 'desktop-search' });
    renderWithProviders(<SearchPage />);
    await screen.findByText('Entre no Tovira para buscar seus documentos.');
    fireEvent.keyDown(window, { key: 'Escape' });
    await new Promise((resolve) => setTimeout(resolve, 50));
    expect(host.callsOf('hide_desktop_search')).toHaveLength(0);
  });

  it('signed out at load: shown again after a sign-in elsewhere, loads again signed in', async () => {
    let session: unknown = null;
    const host = installFakeHost(
      { desktop_auth_session: () => session },
      { label: 'desktop-search' },
    );
    renderWithProviders(<SearchPage />);
    await screen.findByText('Entre no Tovira para buscar seus documentos.');
    // Still signed out: shown again, the page stays (the host also says so when the page loads).
    act(() => host.emit('desktop:search-opened'));
    await waitFor(() => expect(host.callsOf('desktop_auth_session')).toHaveLength(2));
    expect(reloadWindow).not.toHaveBeenCalled();

    session = SIGNED_IN.desktop_auth_session;
    act(() => host.emit('desktop:search-opened'));
    await waitFor(() => expect(reloadWindow).toHaveBeenCalledTimes(1));
  });

  it('signed in at load: shown again after another user signed in, loads again', async () => {
    let session: unknown = SIGNED_IN.desktop_auth_session;
    const host = installFakeHost(
      { ...SIGNED_IN, desktop_auth_session: () => session },
      { label: 'desktop-search' },
    );
    api();
    renderWithProviders(<SearchPage />);
    await screen.findByRole('combobox', { name: 'Busque páginas, quadros e coleções…' });
    act(() => host.emit('desktop:search-opened'));
    await waitFor(() => expect(host.callsOf('desktop_auth_session')).toHaveLength(2));
    expect(reloadWindow).not.toHaveBeenCalled();
    session = { user: { sub: 'user-bia', name: 'Bia', email: null, picture: null } };
    act(() => host.emit('desktop:search-opened'));
    await waitFor(() => expect(reloadWindow).toHaveBeenCalledTimes(1));
  });

  it.each([
    [
      'a workspace the user left is replaced by the first, which is remembered',
      'ws-gone',
      WORKSPACES,
    ],
    ['with no workspace the page says so', null, { workspaces: [] }],
  ])('%s', async (_name, remembered, workspaces) => {
    installFakeHost(SIGNED_IN, { label: 'desktop-search' });
    if (remembered) localStorage.setItem('tovira:desktop:last-workspace', remembered);
    api(workspaces);
    renderWithProviders(<SearchPage />);
    if (workspaces.workspaces.length === 0) {
      expect(await screen.findByText('Nenhum espaço acessível para buscar.')).toBeTruthy();
      return;
    }
    expect(await screen.findByRole('combobox', { name: 'Espaço da busca' })).toHaveProperty(
      'value',
      'ws-1',
    );
    expect(localStorage.getItem('tovira:desktop:last-workspace')).toBe('ws-1');
  });
});

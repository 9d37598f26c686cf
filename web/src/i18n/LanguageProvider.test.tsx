import { act, fireEvent, screen, waitFor } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { LanguageSelect } from '../pages/main/LanguageSelect';
import { installFakeHost } from '../test/fake-host';
import { SIGNED_IN, jsonResponse, renderWithProviders } from '../test/render';
import { i18n } from './i18n';
import { useTexts } from './useTexts';

afterEach(() => i18n.changeLanguage('pt-BR'));

function View() {
  const { t, tr } = useTexts();
  return (
    <>
      <h1>{t('auth.loginTitle')}</h1>
      <p>{tr('Sem título')}</p>
      <LanguageSelect />
    </>
  );
}

/** Scripts the preferences endpoint: GET answers through `read`, PATCH bodies are recorded. */
function preferencesApi(read: () => Promise<Response>) {
  const patches: unknown[] = [];
  vi.mocked(fetch).mockImplementation(async (_url, init) => {
    if (init?.method === 'PATCH') {
      patches.push(JSON.parse(String(init.body)));
      return jsonResponse(200, {});
    }
    return read();
  });
  return patches;
}

const syncs = (host: ReturnType<typeof installFakeHost>) =>
  host.callsOf('sync_desktop_locale').map((args) => args.locale);

describe('LanguageProvider', () => {
  it('syncs at mount, then re-renders, stores, saves and syncs a new language', async () => {
    const host = installFakeHost(SIGNED_IN);
    const patches = preferencesApi(async () => jsonResponse(200, { locale: null }));
    renderWithProviders(<View />);
    await waitFor(() => expect(syncs(host)).toEqual(['pt-BR']));
    expect(screen.getByRole('heading').textContent).toBe('Entrar no Tovira');
    await waitFor(() => expect(fetch).toHaveBeenCalled());

    fireEvent.change(screen.getByLabelText('Idioma'), { target: { value: 'en' } });

    expect(await screen.findByRole('heading', { name: 'Sign in to Tovira' })).toBeTruthy();
    await waitFor(() => expect(screen.getByText('Untitled')).toBeTruthy());
    expect(screen.getByLabelText('Language')).toBeTruthy();
    expect(syncs(host)).toEqual(['pt-BR', 'en']);
    expect(localStorage.getItem('tovira-locale')).toBe('en');
    expect(document.documentElement.lang).toBe('en');
    await waitFor(() => expect(patches).toEqual([{ locale: 'en' }]));
  });

  it('saves one choice at a time, ending with the latest', async () => {
    installFakeHost(SIGNED_IN);
    const sent: unknown[] = [];
    const answers: Array<() => void> = [];
    let inFlight = 0;
    let most = 0;
    vi.mocked(fetch).mockImplementation(async (_url, init) => {
      if (init?.method !== 'PATCH') return jsonResponse(200, { locale: null });
      sent.push(JSON.parse(String(init.body)));
      most = Math.max(most, (inFlight += 1));
      await new Promise<void>((resolve) => answers.push(resolve));
      inFlight -= 1;
      return jsonResponse(200, {});
    });
    renderWithProviders(<View />);
    await waitFor(() => expect(fetch).toHaveBeenCalled());
    const select = () => screen.getByRole('combobox');
    fireEvent.change(select(), { target: { value: 'en' } });
    await waitFor(() => expect(sent).toHaveLength(1));
    // Chosen while the first save runs: only the last of them is sent, after it.
    for (const language of ['es', 'pt-BR', 'es']) {
      fireEvent.change(select(), { target: { value: language } });
    }
    await new Promise((resolve) => setTimeout(resolve, 50));
    expect(sent).toHaveLength(1);
    act(() => answers.shift()!());
    await waitFor(() => expect(sent).toHaveLength(2));
    act(() => answers.shift()!());
    await new Promise((resolve) => setTimeout(resolve, 50));
    expect(sent).toEqual([{ locale: 'en' }, { locale: 'es' }]);
    expect(most).toBe(1);
  });

  it("adopts the account's language without sending it back", async () => {
    const host = installFakeHost(SIGNED_IN);
    const patches = preferencesApi(async () => jsonResponse(200, { locale: 'es' }));
    renderWithProviders(<View />);
    expect(await screen.findByRole('heading', { name: 'Iniciar sesión en Tovira' })).toBeTruthy();
    expect(localStorage.getItem('tovira-locale')).toBe('es');
    expect(syncs(host)).toEqual(['pt-BR', 'es']);
    expect(patches).toEqual([]);
  });

  it("drops the account's language when the user chose one meanwhile", async () => {
    installFakeHost(SIGNED_IN);
    let answer!: (response: Response) => void;
    preferencesApi(() => new Promise((resolve) => (answer = resolve)));
    renderWithProviders(<View />);
    await waitFor(() => expect(answer).toBeDefined());

    fireEvent.change(screen.getByLabelText('Idioma'), { target: { value: 'en' } });
    await act(async () => answer(jsonResponse(200, { locale: 'es' })));

    expect(screen.getByRole('heading').textContent).toBe('Sign in to Tovira');
    expect(localStorage.getItem('tovira-locale')).toBe('en');
  });

  it('neither reads nor saves preferences while signed out', async () => {
    const host = installFakeHost({ desktop_auth_session: null });
    renderWithProviders(<View />);
    await waitFor(() => expect(syncs(host)).toEqual(['pt-BR']));
    fireEvent.change(screen.getByLabelText('Idioma'), { target: { value: 'es' } });
    await waitFor(() => expect(syncs(host)).toEqual(['pt-BR', 'es']));
    expect(fetch).not.toHaveBeenCalled();
  });
});

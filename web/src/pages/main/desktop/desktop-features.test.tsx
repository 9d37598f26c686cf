import { act, fireEvent, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { describe, expect, it, vi } from 'vitest';
import { type FakeHost, installFakeHost } from '../../../test/fake-host';
import { SIGNED_IN, jsonResponse, renderMainPage } from '../../../test/render';

vi.mock('../../../ui/window-location', () => ({
  assignWindowLocation: vi.fn(),
  replaceWindowLocation: vi.fn(),
  reloadWindow: vi.fn(),
}));

const WORKSPACES = [
  { id: 'ws-1', name: 'Produto', role: 'owner' },
  { id: 'ws-2', name: 'Diretoria', role: 'viewer' },
];

/** The workspace API; new pages get ids "new-1", "new-2", …; every POST body is kept. */
function api(workspaces = WORKSPACES) {
  const created: { path: string; body: unknown }[] = [];
  vi.mocked(fetch).mockImplementation(async (input, init) => {
    const path = new URL(String(input)).pathname.replace(/^\/api/, '');
    if (init?.method === 'POST') {
      created.push({ path, body: JSON.parse(String(init.body)) });
      const body = JSON.parse(String(init.body));
      return jsonResponse(201, { id: `new-${created.length}`, parentId: null, ...body });
    }
    if (path === '/workspaces') return jsonResponse(200, { workspaces });
    if (path.endsWith('/documents')) return jsonResponse(200, { documents: [] });
    return jsonResponse(404, { error: { code: 'NOT_FOUND' } });
  });
  return created;
}

describe('document hand-off in the main window', () => {
  it('subscribes, then takes the pending document once, then clears after each event', async () => {
    const host = installFakeHost(SIGNED_IN);
    host.model.pending = { workspaceId: 'ws-1', documentId: 'doc-early' };
    api();
    const { router } = renderMainPage('/w/ws-1');
    await waitFor(() => expect(router.state.location.pathname).toBe('/w/ws-1/d/doc-early'));
    const handOff = () =>
      host.calls
        .map(({ name, args }) => (name === 'plugin:event|listen' ? `listen ${args.event}` : name))
        .filter((name) => /open-document|pending/.test(name));
    expect(handOff()).toEqual(['listen desktop:open-document', 'take_pending_desktop_document']);

    act(() => host.emit('desktop:open-document', { workspaceId: 'ws-2', documentId: 'doc-late' }));
    await waitFor(() => expect(router.state.location.pathname).toBe('/w/ws-2/d/doc-late'));
    await waitFor(() => expect(handOff().at(-1)).toBe('clear_pending_desktop_document'));

    act(() => host.emit('desktop:open-document', { workspaceId: 'ws-1' }));
    expect(router.state.location.pathname).toBe('/w/ws-2/d/doc-late');
    expect(handOff().filter((name) => name.startsWith('take'))).toHaveLength(1);
  });

  it('does not listen while nobody is signed in, so the document stays pending', async () => {
    const host = installFakeHost({ desktop_auth_session: null });
    host.model.pending = { workspaceId: 'ws-1', documentId: 'doc-1' };
    renderMainPage('/w/ws-1');
    await new Promise((resolve) => setTimeout(resolve, 100));
    expect(host.callsOf('take_pending_desktop_document')).toEqual([]);
    expect(host.model.pending).not.toBeNull();
  });
});

describe('sticky note from the tray', () => {
  it.each([
    ['the remembered workspace', 'ws-1', WORKSPACES, 'ws-1'],
    ['the first workspace when the remembered one is gone', 'ws-gone', WORKSPACES, 'ws-1'],
  ])(
    'creates one page in %s and opens it, however often the tray asks',
    async (_name, remembered, workspaces, target) => {
      const host = installFakeHost(SIGNED_IN);
      localStorage.setItem('tovira:desktop:last-workspace', remembered);
      const created = api(workspaces);
      renderMainPage('/');
      await waitFor(() => expect(host.callsOf('take_pending_desktop_document')).toHaveLength(1));

      act(() => {
        host.emit('desktop:create-sticky-note');
        host.emit('desktop:create-sticky-note');
      });

      await waitFor(() =>
        expect(host.callsOf('open_sticky_note')).toEqual([
          { workspaceId: target, documentId: 'new-1' },
        ]),
      );
      expect(created).toHaveLength(1);
      expect(created[0].path).toBe(`/workspaces/${target}/documents`);
      expect(created[0].body).toEqual({
        title: expect.stringMatching(/^Nota adesiva · \d{2}\/\d{2}\/\d{4},? \d{2}:\d{2}$/),
        kind: 'page',
        parentId: null,
        visibility: 'restricted',
      });
    },
  );

  it.each([
    ['no workspace', [], 'Abra um espaço para criar uma nota adesiva.'],
    ['a viewer', [WORKSPACES[1]], 'Você não tem permissão para criar notas neste espaço.'],
  ])('with %s tells why and creates nothing', async (_name, workspaces, text) => {
    const host = installFakeHost(SIGNED_IN);
    const created = api(workspaces);
    renderMainPage('/conta');
    await waitFor(() => expect(host.callsOf('take_pending_desktop_document')).toHaveLength(1));
    act(() => host.emit('desktop:create-sticky-note'));
    expect((await screen.findByRole('alert')).textContent).toContain(text);
    expect(created).toEqual([]);
    expect(host.callsOf('open_sticky_note')).toEqual([]);
  });
});

describe('desktop settings card', () => {
  const card = async () =>
    within(await screen.findByRole('region', { name: 'Aplicativo desktop' }));

  it('sends a shortcut only when it changes or the last one could not be registered', async () => {
    const host = installFakeHost(SIGNED_IN);
    host.model.refusedShortcuts.add('CommandOrControl+Alt+Space');
    api();
    renderMainPage('/w/ws-1/account');
    const select = (await card()).getByRole('combobox', { name: 'Atalho da busca global' });
    await waitFor(() => expect(select).toHaveProperty('disabled', false));

    fireEvent.change(select, { target: { value: 'CommandOrControl+Shift+Space' } });
    fireEvent.change(select, { target: { value: 'CommandOrControl+Alt+Space' } });
    const unavailable = await screen.findByText(/Não foi possível registrar esse atalho/);
    expect(select).toHaveProperty('value', 'CommandOrControl+Shift+Space');
    expect(
      screen.queryByText('Não foi possível carregar as preferências do aplicativo.'),
    ).toBeNull();

    host.model.refusedShortcuts.clear();
    fireEvent.click(
      within(unavailable.parentElement!).getByRole('button', { name: 'Tentar novamente' }),
    );
    await waitFor(() =>
      expect(screen.queryByText(/Não foi possível registrar esse atalho/)).toBeNull(),
    );
    expect(host.callsOf('set_search_shortcut')).toEqual([
      { accelerator: 'CommandOrControl+Alt+Space' },
      { accelerator: 'CommandOrControl+Shift+Space' },
    ]);

    fireEvent.change(select, { target: { value: 'disabled' } });
    await waitFor(() => expect(host.model.shortcut).toBeNull());
  });

  it('records a key combination and sends it as the shortcut', async () => {
    const host = installFakeHost(SIGNED_IN);
    api();
    renderMainPage('/w/ws-1/account');
    const record = (await card()).getByRole('button', { name: 'Gravar atalho' });
    await waitFor(() => expect(record).toHaveProperty('disabled', false));
    fireEvent.click(record);
    fireEvent.keyDown(record, { code: 'ControlLeft', key: 'Control', ctrlKey: true });
    fireEvent.keyDown(record, { code: 'KeyK', key: 'k' });
    expect(host.callsOf('set_search_shortcut')).toEqual([]);
    fireEvent.keyDown(record, { code: 'KeyJ', key: 'j', ctrlKey: true, altKey: true });
    await waitFor(() =>
      expect(host.callsOf('set_search_shortcut')).toEqual([
        { accelerator: 'CommandOrControl+Alt+J' },
      ]),
    );
    expect(await screen.findByRole('option', { name: 'Atalho gravado: Ctrl+Alt+J' })).toBeTruthy();
  });

  it('keeps the switch as it was when the system refuses start at login', async () => {
    const host = installFakeHost(SIGNED_IN);
    host.model.autostartRefused = true;
    api();
    renderMainPage('/w/ws-1/account');
    const toggle = (await card()).getByRole('switch', { name: 'Iniciar com o sistema' });
    await waitFor(() => expect(toggle).toHaveProperty('disabled', false));
    fireEvent.click(toggle);
    expect(
      await screen.findByText('Não foi possível alterar a inicialização automática.'),
    ).toBeTruthy();
    expect(toggle).toHaveProperty('checked', false);
    expect(host.callsOf('set_desktop_autostart')).toEqual([{ enabled: true }]);
  });

  it.each([
    {
      role: 'switch',
      name: 'Iniciar com o sistema',
      description: 'Abre o Tovira na bandeja ao entrar no sistema, pronto para a busca global.',
    },
    {
      role: 'combobox',
      name: 'Atalho da busca global',
      description: 'A mudança vale imediatamente neste computador.',
    },
    {
      role: 'button',
      name: 'Gravar atalho',
      description: 'A mudança vale imediatamente neste computador.',
    },
  ])('reads out what the $name control does', async ({ role, name, description }) => {
    installFakeHost(SIGNED_IN);
    api();
    renderMainPage('/w/ws-1/account');
    expect((await card()).getByRole(role, { name, description })).toBeTruthy();
  });

  it('is not there outside the desktop host', async () => {
    installFakeHost(SIGNED_IN);
    api();
    const { router } = renderMainPage('/w/ws-1/account');
    await screen.findByRole('heading', { name: 'Conta' });
    delete window.__TOVIRA_HOST__;
    await act(() => router.navigate('/w/ws-1'));
    await act(() => router.navigate('/w/ws-1/account'));
    await screen.findByRole('heading', { name: 'Conta' });
    expect(screen.queryByRole('region', { name: 'Aplicativo desktop' })).toBeNull();
  });
});

describe('update panel', () => {
  it('shows the download as it goes, then the error in words when the install returns', async () => {
    let finish!: () => void;
    const host = installFakeHost({
      ...SIGNED_IN,
      'plugin:updater|check': { version: '0.16.0', body: null },
      'plugin:updater|download_and_install': () =>
        new Promise<null>((resolve) => {
          host.emit('updater:progress', { event: 'Started', data: { contentLength: 4 * 1048576 } });
          host.emit('updater:progress', { event: 'Progress', data: { chunkLength: 1048576 } });
          finish = () => resolve(null);
        }),
    });
    api();
    renderMainPage('/w/ws-1/account');
    fireEvent.click(await screen.findByRole('button', { name: 'Verificar atualizações' }));
    expect(await screen.findByText('Atualização 0.16.0 disponível.')).toBeTruthy();

    fireEvent.click(screen.getByRole('button', { name: 'Baixar e instalar' }));

    const bar = await screen.findByRole('progressbar');
    expect(bar).toHaveProperty('value', 25);
    expect(screen.getByText(/^1 MB de 4 MB \(25%\)$/)).toBeTruthy();
    const installing = screen.getByRole('button', { name: 'Baixando e instalando…' });
    expect(installing.getAttribute('aria-disabled')).toBe('true');
    const checks = host.callsOf('plugin:updater|check').length;
    fireEvent.click(installing);
    fireEvent.click(screen.getByRole('button', { name: 'Verificar atualizações' }));
    expect(host.callsOf('plugin:updater|download_and_install')).toHaveLength(1);
    expect(host.callsOf('plugin:updater|check')).toHaveLength(checks);

    await act(async () => finish());
    const alert = await screen.findByText('Não foi possível verificar ou instalar a atualização.');
    expect(alert.parentElement?.textContent).toContain('not allowed by ACL');
    expect(screen.queryByRole('progressbar')).toBeNull();
  });

  it('announces the state, not every chunk of the download', async () => {
    let finish!: () => void;
    const host = installFakeHost({
      ...SIGNED_IN,
      'plugin:updater|check': { version: '0.16.0', body: null },
      'plugin:updater|download_and_install': () =>
        new Promise<null>((resolve) => {
          host.emit('updater:progress', { event: 'Started', data: { contentLength: 20 * 65536 } });
          finish = () => resolve(null);
        }),
    });
    api();
    renderMainPage('/w/ws-1/account');
    fireEvent.click(await screen.findByRole('button', { name: 'Verificar atualizações' }));
    const live = (await screen.findByText('Atualização 0.16.0 disponível.')).closest('[aria-live]');
    fireEvent.click(screen.getByRole('button', { name: 'Baixar e instalar' }));
    const bar = await screen.findByRole('progressbar');
    const announced = new Set<string>();
    for (let chunk = 1; chunk <= 20; chunk += 1) {
      act(() => host.emit('updater:progress', { event: 'Progress', data: { chunkLength: 65536 } }));
      announced.add(live?.textContent ?? '');
    }
    expect(bar.getAttribute('aria-valuetext')).toBe('1,3 MB de 1,3 MB (100%)');
    expect(bar.closest('[aria-live]')).toBeNull();
    expect([...announced]).toEqual(['Atualização 0.16.0 disponível.']);
    await act(async () => finish());
  });

  it('says the program is up to date when the update was withdrawn before the install', async () => {
    const answers = [{ version: '0.16.0', body: null }, null];
    const host = installFakeHost({
      ...SIGNED_IN,
      'plugin:updater|check': () => answers.shift() ?? null,
    });
    api();
    renderMainPage('/w/ws-1/account');
    fireEvent.click(await screen.findByRole('button', { name: 'Verificar atualizações' }));
    fireEvent.click(await screen.findByRole('button', { name: 'Baixar e instalar' }));
    expect(await screen.findByText('Você já está na versão mais recente.')).toBeTruthy();
    expect(screen.queryByText('Atualização instalada. O app vai reiniciar.')).toBeNull();
    expect(screen.queryByRole('button', { name: 'Baixar e instalar' })).toBeNull();
    expect(host.callsOf('plugin:updater|download_and_install')).toEqual([]);
  });

  it.each([
    [null, 'Você já está na versão mais recente.'],
    [
      () => Promise.reject(new Error('Could not fetch a valid release JSON from the remote')),
      'Não foi possível verificar ou instalar a atualização.',
    ],
  ])('a check answering %s shows %s', async (answer, text) => {
    installFakeHost({ ...SIGNED_IN, 'plugin:updater|check': answer });
    api();
    renderMainPage('/w/ws-1/account');
    fireEvent.click(await screen.findByRole('button', { name: 'Verificar atualizações' }));
    expect(await screen.findByText(text)).toBeTruthy();
    expect(screen.queryByRole('button', { name: 'Baixar e instalar' })).toBeNull();
  });
});

describe('keyboard focus on the desktop card', () => {
  type User = ReturnType<typeof userEvent.setup>;
  const region = async () =>
    within(await screen.findByRole('region', { name: 'Aplicativo desktop' }));
  const loaded = async () => {
    const select = (await region()).getByRole('combobox', { name: 'Atalho da busca global' });
    await waitFor(() => expect(select).toHaveProperty('disabled', false));
    return select as HTMLSelectElement;
  };
  const unavailableAlert = async () =>
    within((await screen.findByText(/Não foi possível registrar esse atalho/)).parentElement!);
  const updateButton = (name: string) => screen.findByRole('button', { name });

  // Each control is pressed by the keyboard user's means (real focus), its host call held.
  // WebKitGTK moves focus to the page body from a control that becomes disabled: the control
  // must stay enabled, say it is unavailable, and ignore input until the call is over.
  it.each([
    {
      control: 'the start-at-login switch',
      command: 'set_desktop_autostart',
      find: async () => (await region()).getByRole('switch', { name: 'Iniciar com o sistema' }),
      press: (user: User, control: HTMLElement) => user.click(control),
    },
    {
      control: 'the retry of an unavailable shortcut',
      command: 'set_search_shortcut',
      prepare: async (host: FakeHost) => {
        // Refused again on retry, so that the button stays.
        host.model.refusedShortcuts.add('CommandOrControl+Alt+Space');
        host.model.refusedShortcuts.add('CommandOrControl+Shift+Space');
        fireEvent.change(await loaded(), { target: { value: 'CommandOrControl+Alt+Space' } });
      },
      find: async () =>
        (await unavailableAlert()).getByRole('button', { name: 'Tentar novamente' }),
      press: (user: User, control: HTMLElement) => user.click(control),
    },
    {
      control: 'the update check',
      command: 'plugin:updater|check',
      find: () => updateButton('Verificar atualizações'),
      press: (user: User, control: HTMLElement) => user.click(control),
    },
    {
      control: 'the install',
      command: 'plugin:updater|download_and_install',
      prepare: async () => {
        fireEvent.click(await updateButton('Verificar atualizações'));
      },
      find: () => updateButton('Baixar e instalar'),
      press: (user: User, control: HTMLElement) => user.click(control),
    },
  ])('$control keeps focus while its host call runs', async ({ command, prepare, find, press }) => {
    const host = installFakeHost({
      ...SIGNED_IN,
      'plugin:updater|check': { version: '0.16.0', body: null },
    });
    api();
    renderMainPage('/w/ws-1/account');
    await loaded();
    await prepare?.(host);
    const control = await find();
    await waitFor(() => expect(control).toHaveProperty('disabled', false));
    const user = userEvent.setup();
    const release = host.hold(command);
    const sent = host.callsOf(command).length;

    await press(user, control);
    await waitFor(() => expect(host.callsOf(command)).toHaveLength(sent + 1));
    expect(document.activeElement).toBe(control);
    expect(control.matches(':disabled')).toBe(false);
    expect(control.getAttribute('aria-disabled')).toBe('true');
    await user.click(control);
    expect(host.callsOf(command)).toHaveLength(sent + 1);

    release();
    await waitFor(() => expect(control.getAttribute('aria-disabled')).toBeNull());
    expect(document.activeElement).toBe(control);
  });

  // The arrow keys on a closed selector choose each option they pass (WebKitGTK fires change
  // for each): only the latest choice may reach the host, which registers each one it gets.
  it.each([
    { picks: ['K', 'Alt', 'off'], sent: ['K', 'off'] },
    { picks: ['K', 'Alt', 'K'], sent: ['K'] },
    { picks: ['K', 'Shift'], sent: ['K', 'Shift'] },
    { picks: ['K', 'recorded Ctrl+Alt+J'], sent: ['K', 'recorded Ctrl+Alt+J'] },
  ])('choosing $picks in quick succession sends $sent', async ({ picks, sent }) => {
    const accelerators: Record<string, string | null> = {
      Shift: 'CommandOrControl+Shift+Space',
      K: 'CommandOrControl+Shift+K',
      Alt: 'CommandOrControl+Alt+Space',
      off: null,
      'recorded Ctrl+Alt+J': 'CommandOrControl+Alt+J',
    };
    const host = installFakeHost(SIGNED_IN);
    api();
    renderMainPage('/w/ws-1/account');
    const select = await loaded();
    const toggle = (await region()).getByRole('switch', { name: 'Iniciar com o sistema' });
    const user = userEvent.setup();
    const release = host.hold('set_search_shortcut');
    for (const pick of picks) {
      if (pick.startsWith('recorded')) {
        await user.click((await region()).getByRole('button', { name: 'Gravar atalho' }));
        await user.keyboard('{Control>}{Alt>}j{/Alt}{/Control}');
        continue;
      }
      await user.selectOptions(select, accelerators[pick] ?? 'disabled');
      // Usable while the first choice is with the host, and showing the latest.
      expect(document.activeElement).toBe(select);
      expect(select.matches(':disabled')).toBe(false);
      expect(select.value).toBe(accelerators[pick] ?? 'disabled');
    }
    await waitFor(() => expect(host.callsOf('set_search_shortcut')).toHaveLength(1));

    release();
    await waitFor(() => expect(toggle.getAttribute('aria-disabled')).toBeNull());
    const latest = accelerators[sent.at(-1)!];
    expect(host.callsOf('set_search_shortcut')).toEqual(
      sent.map((name) => ({ accelerator: accelerators[name] })),
    );
    expect(host.model.shortcut).toBe(latest);
    expect(select.value).toBe(latest ?? 'disabled');
  });

  it('puts focus on the shortcut selector when a retry that worked takes its button away', async () => {
    const host = installFakeHost(SIGNED_IN);
    host.model.refusedShortcuts.add('CommandOrControl+Alt+Space');
    api();
    renderMainPage('/w/ws-1/account');
    const select = await loaded();
    fireEvent.change(select, { target: { value: 'CommandOrControl+Alt+Space' } });
    const retry = (await unavailableAlert()).getByRole('button', { name: 'Tentar novamente' });
    host.model.refusedShortcuts.clear();
    await userEvent.click(retry);
    await waitFor(() => expect(retry.isConnected).toBe(false));
    expect(document.activeElement).toBe(select);
  });

  it('puts focus on the check when the install finds the update withdrawn', async () => {
    const answers = [{ version: '0.16.0', body: null }, null];
    installFakeHost({ ...SIGNED_IN, 'plugin:updater|check': () => answers.shift() ?? null });
    api();
    renderMainPage('/w/ws-1/account');
    const check = await updateButton('Verificar atualizações');
    fireEvent.click(check);
    await userEvent.click(await updateButton('Baixar e instalar'));
    expect(await screen.findByText('Você já está na versão mais recente.')).toBeTruthy();
    expect(document.activeElement).toBe(check);
  });
});

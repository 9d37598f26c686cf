import { act, cleanup, fireEvent, screen, waitFor } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { describe, expect, it, vi } from 'vitest';
import { HOST_EVENTS } from '../../desktop/events';
import { type FakeHost, installFakeHost } from '../../test/fake-host';
import { SIGNED_IN, jsonResponse, renderWithProviders } from '../../test/render';
import { reloadWindow } from '../../ui/window-location';
import { readDraft, writeDraft } from './note-draft';
import { StickyPage } from './StickyPage';

vi.mock('../../ui/window-location', () => ({
  assignWindowLocation: vi.fn(),
  replaceWindowLocation: vi.fn(),
  reloadWindow: vi.fn(),
}));

const PARAMS = { workspaceId: 'ws-1', documentId: 'doc-1', pinned: false };
const CONTENT_PATH = '/workspaces/ws-1/documents/doc-1/page-content';

const pageMeta = (fields: Record<string, unknown> = {}) => ({
  id: 'doc-1',
  title: '  Lista  ',
  kind: 'page',
  deletedAt: null,
  permission: 'edit',
  generation: 2,
  contentSchemaVersion: 1,
  ...fields,
});

const contentOf = (html: string, revision: number) => ({
  documentId: 'doc-1',
  generation: 2,
  engine: 'tovira.page.html',
  schemaVersion: 1,
  revision,
  html,
  json: null,
  checksum: null,
  byteSize: html.length,
  updatedAt: '2025-01-01T00:00:00Z',
  updatedBy: 'user-ana',
});

const apiError = (status: number, code: string) =>
  jsonResponse(status, { error: { code, message: code } });

interface SaveBody {
  baseRevision: number;
  payload: { html: string; json: unknown };
}

/**
 * The workspace API as the note uses it: the list, the content read and its save,
 * which stores a new revision unless `refuse` gives an answer instead.
 */
function noteApi({
  documents = [pageMeta()],
  list,
  read,
  refuse,
}: {
  documents?: unknown[];
  list?: () => Response;
  read?: () => Response;
  refuse?: (body: SaveBody) => Response | undefined;
} = {}) {
  let page = { html: '<p>Olá</p><p>mundo</p>', revision: 3 };
  const saves: SaveBody[] = [];
  vi.mocked(fetch).mockImplementation(async (url, init) => {
    const path = new URL(String(url)).pathname.replace(/^\/api/, '');
    if (path === '/workspaces/ws-1/documents') return list?.() ?? jsonResponse(200, { documents });
    if (path === CONTENT_PATH && init?.method === 'PUT') {
      const body = JSON.parse(String(init.body)) as SaveBody;
      saves.push(body);
      const refused = refuse?.(body);
      if (refused) return refused;
      page = { html: body.payload.html, revision: page.revision + 1 };
      return jsonResponse(200, contentOf(page.html, page.revision));
    }
    if (path === CONTENT_PATH)
      return read?.() ?? jsonResponse(200, contentOf(page.html, page.revision));
    return apiError(404, 'NOT_FOUND');
  });
  return {
    saves,
    editElsewhere(html: string) {
      page = { html, revision: page.revision + 1 };
    },
  };
}

function openNote(host: Record<string, unknown> = {}, params = PARAMS) {
  const fake = installFakeHost({ ...SIGNED_IN, ...host }, { label: `sticky-${params.documentId}` });
  // The main window opened this note: the host keeps its record.
  const { workspaceId, documentId, pinned } = params;
  fake.model.stickyNotes.set(documentId, { workspaceId, documentId, pinned, open: true });
  renderWithProviders(<StickyPage stickyParams={params} />);
  return fake;
}

const textArea = () =>
  screen.findByRole<HTMLTextAreaElement>('textbox', { name: 'Escreva sua nota…' });
const status = () => screen.getByRole('status', { name: '' });
const saveShortcut = () =>
  fireEvent.keyDown(document.activeElement ?? document.body, { key: 's', ctrlKey: true });

async function typeInto(text: string) {
  const area = await textArea();
  await userEvent.type(area, text);
  return area;
}

describe('what the note window shows', () => {
  it.each([
    {
      name: 'the document list failed',
      api: { list: () => apiError(500, 'INTERNAL') },
      message: 'Esta nota não está disponível ou você perdeu o acesso.',
    },
    {
      name: 'the document is not in the list',
      api: { documents: [pageMeta({ id: 'doc-2' })] },
      message: 'Esta nota não está disponível ou você perdeu o acesso.',
    },
    {
      name: 'the document is in the trash',
      api: { documents: [pageMeta({ deletedAt: '2025-01-01T00:00:00Z' })] },
      message: 'Esta nota não está disponível ou você perdeu o acesso.',
    },
    {
      name: 'the document is a board',
      api: { documents: [pageMeta({ kind: 'board' })] },
      message: 'Esta nota não está disponível ou você perdeu o acesso.',
    },
    {
      name: 'the content read is refused',
      api: { read: () => apiError(403, 'FORBIDDEN') },
      message: 'Esta nota não está disponível ou você perdeu o acesso.',
    },
    {
      name: 'the content read fails otherwise',
      api: { read: () => apiError(500, 'RATE_LIMITED') },
      message: 'Muitas tentativas em sequência. Aguarde alguns instantes.',
    },
    {
      name: 'the content has another shape',
      api: { read: () => jsonResponse(200, { html: '<p>x</p>' }) },
      message: /formato inesperado/,
    },
  ])('$name: the unavailable view', async ({ api, message }) => {
    noteApi(api);
    openNote();
    expect(await screen.findByText(message)).toBeTruthy();
    expect(screen.getByRole('button', { name: 'Fechar nota' })).toBeTruthy();
    expect(screen.queryByRole('textbox')).toBeNull();
  });

  it.each([
    ['signed out', { desktop_auth_session: null }, PARAMS, 'Entre no Tovira para ver esta nota.'],
    [
      'no document id',
      {},
      { ...PARAMS, documentId: '' },
      'Esta nota não está disponível ou você perdeu o acesso.',
    ],
  ])('%s: the unavailable view without reading documents', async (_name, host, params, message) => {
    noteApi();
    openNote(host, params);
    expect(await screen.findByText(message)).toBeTruthy();
    const reads = vi
      .mocked(fetch)
      .mock.calls.filter(([url]) => String(url).includes('/workspaces'));
    expect(reads).toEqual([]);
  });

  it('opens with the text, focus in it, the title of the page and "Salvo"', async () => {
    noteApi();
    openNote();
    const area = await textArea();
    expect(area.value).toBe('Olá\nmundo');
    expect(document.activeElement).toBe(area);
    expect(area.selectionStart).toBe(area.value.length);
    expect(document.title).toBe('Lista');
    expect(status().textContent).toBe('Salvo');
    expect(status().className).toContain('is-saved');
    expect(screen.queryByText('Somente leitura')).toBeNull();
    expect(screen.getByRole('button', { name: 'Fixar no topo' }).getAttribute('aria-pressed')).toBe(
      'false',
    );
  });

  it.each([
    ['the same user: nothing happens', SIGNED_IN.desktop_auth_session, 0],
    ['signed out elsewhere: loads again', null, 1],
    [
      'another user signed in elsewhere: loads again',
      { user: { sub: 'user-bia', name: 'Bia', email: null, picture: null } },
      1,
    ],
  ])('brought back to the front, %s', async (_name, hostSession, reloads) => {
    noteApi();
    let session: unknown = SIGNED_IN.desktop_auth_session;
    const host = openNote({ desktop_auth_session: () => session });
    await textArea();
    session = hostSession;
    act(() => void window.dispatchEvent(new Event('focus')));
    await waitFor(() => expect(host.callsOf('desktop_auth_session')).toHaveLength(2));
    await new Promise((resolve) => setTimeout(resolve, 20));
    expect(reloadWindow).toHaveBeenCalledTimes(reloads);
  });

  it('reads the page content once, with its own key', async () => {
    noteApi();
    openNote();
    await textArea();
    const reads = vi.mocked(fetch).mock.calls.filter(([url]) => String(url).endsWith(CONTENT_PATH));
    expect(reads).toHaveLength(1);
  });
});

describe('saving', () => {
  it('Ctrl+S saves at once: the text as paragraphs and a document tree over the base revision', async () => {
    const api = noteApi();
    openNote();
    await typeInto('!\n<b>');
    saveShortcut();
    await waitFor(() => expect(status().textContent).toBe('Salvo'));
    expect(api.saves).toEqual([
      {
        baseRevision: 3,
        payload: {
          format: 'tovira.page.html',
          formatVersion: 1,
          documentId: 'doc-1',
          generation: 2,
          schemaVersion: 1,
          html: '<p>Olá</p><p>mundo!</p><p>&lt;b&gt;</p>',
          json: {
            type: 'doc',
            content: [
              { type: 'paragraph', content: [{ type: 'text', text: 'Olá' }] },
              { type: 'paragraph', content: [{ type: 'text', text: 'mundo!' }] },
              { type: 'paragraph', content: [{ type: 'text', text: '<b>' }] },
            ],
          },
        },
      },
    ]);
    expect(readDraft('doc-1')).toBeNull();
  });

  it('a 409 shows the conflict, locks the text, and reload brings the server text', async () => {
    const api = noteApi({ refuse: () => apiError(409, 'PAGE_CONTENT_CONFLICT') });
    openNote();
    const area = await typeInto('!');
    api.editElsewhere('<p>de outro lugar</p>');
    saveShortcut();
    expect(
      await screen.findByText('A página foi alterada em outro lugar. Recarregue para continuar.'),
    ).toBeTruthy();
    expect(status().textContent).toBe('Conflito');
    expect(area.readOnly).toBe(true);
    expect(area.value).toBe('Olá\nmundo!');
    fireEvent.click(screen.getByRole('button', { name: 'Recarregar' }));
    await waitFor(() => expect(area.value).toBe('de outro lugar'));
    expect(status().textContent).toBe('Salvo');
    expect(area.readOnly).toBe(false);
    expect(readDraft('doc-1')).toBeNull();
  });

  it('a failed save keeps the text and its draft, says why, and "Tentar novamente" saves it', async () => {
    let down = true;
    const api = noteApi({ refuse: () => (down ? apiError(503, 'RATE_LIMITED') : undefined) });
    openNote();
    const area = await typeInto('!');
    saveShortcut();
    expect(await screen.findByRole('alert')).toHaveProperty(
      'textContent',
      'Muitas tentativas em sequência. Aguarde alguns instantes.',
    );
    expect(status().textContent).toBe('Não foi possível salvar a nota.');
    expect(area.value).toBe('Olá\nmundo!');
    expect(readDraft('doc-1')).toEqual({
      text: 'Olá\nmundo!',
      baseRevision: 3,
      author: 'user-ana',
    });
    down = false;
    fireEvent.click(screen.getByRole('button', { name: 'Tentar novamente' }));
    await waitFor(() => expect(status().textContent).toBe('Salvo'));
    expect(api.saves.map((save) => save.payload.html)).toEqual([
      '<p>Olá</p><p>mundo!</p>',
      '<p>Olá</p><p>mundo!</p>',
    ]);
  });

  it('a save refused with 403 leads to the unavailable view; the draft stays', async () => {
    noteApi({ refuse: () => apiError(403, 'FORBIDDEN') });
    openNote();
    await typeInto('!');
    saveShortcut();
    expect(
      await screen.findByText('Esta nota não está disponível ou você perdeu o acesso.'),
    ).toBeTruthy();
    expect(readDraft('doc-1')).toEqual({
      text: 'Olá\nmundo!',
      baseRevision: 3,
      author: 'user-ana',
    });
  });

  it('a read-only note shows the badge, takes no typing and closes without saving', async () => {
    const api = noteApi({ documents: [pageMeta({ permission: 'view' })] });
    writeDraft('doc-1', { text: 'rascunho', baseRevision: 3 });
    const host = openNote();
    const area = await textArea();
    expect(screen.getByText('Somente leitura')).toBeTruthy();
    expect(area.readOnly).toBe(true);
    expect(area.value).toBe('Olá\nmundo');
    expect(screen.queryByText('Usar texto local')).toBeNull();
    fireEvent.click(screen.getByRole('button', { name: 'Fechar nota' }));
    await waitFor(() => expect(host.callsOf('close_sticky_note')).toHaveLength(1));
    expect(api.saves).toHaveLength(0);
  });

  it('offers a draft of another revision; "Usar texto local" saves it over the current one', async () => {
    const api = noteApi();
    writeDraft('doc-1', { text: 'escrito antes', baseRevision: 1 });
    openNote();
    const area = await textArea();
    expect(area.value).toBe('Olá\nmundo');
    expect(screen.getByText('Há uma alteração local não salva de outra sessão.')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Usar texto local' }));
    expect(area.value).toBe('escrito antes');
    expect(screen.queryByText('Há uma alteração local não salva de outra sessão.')).toBeNull();
    saveShortcut();
    await waitFor(() => expect(api.saves).toHaveLength(1));
    expect(api.saves[0]).toMatchObject({
      baseRevision: 3,
      payload: { html: '<p>escrito antes</p>' },
    });
  });
});

describe('the next window for a saved note', () => {
  // Texts whose HTML reads back as another text: the next window must not take the saved
  // text for unsaved typing.
  it.each([
    { name: 'a trailing line break', typed: 'leite\n', readBack: 'leite' },
    { name: 'spaces before a line break', typed: 'leite  \npão ', readBack: 'leite\npão' },
    { name: 'three line breaks', typed: 'leite\n\n\npão', readBack: 'leite\n\npão' },
  ])('$name: opens saved, with no save and no offer', async ({ typed, readBack }) => {
    const api = noteApi();
    openNote();
    fireEvent.change(await textArea(), { target: { value: typed } });
    saveShortcut();
    await waitFor(() => expect(status().textContent).toBe('Salvo'));
    expect(api.saves).toHaveLength(1);
    expect(readDraft('doc-1')).toBeNull();

    // Restarted, or pinned: a new page in a new window.
    cleanup();
    openNote();
    const area = await textArea();
    expect(area.value).toBe(readBack);
    expect(status().textContent).toBe('Salvo');
    expect(screen.queryByText('Há uma alteração local não salva de outra sessão.')).toBeNull();
    saveShortcut();
    await act(() => new Promise((resolve) => setTimeout(resolve, 50)));
    expect(api.saves).toHaveLength(1);
  });

  it('edited elsewhere since: shows the newer text and offers nothing', async () => {
    const api = noteApi();
    openNote();
    fireEvent.change(await textArea(), { target: { value: 'leite' } });
    saveShortcut();
    await waitFor(() => expect(status().textContent).toBe('Salvo'));
    api.editElsewhere('<p>leite e ovos</p>');

    cleanup();
    openNote();
    expect((await textArea()).value).toBe('leite e ovos');
    expect(screen.queryByRole('button', { name: 'Usar texto local' })).toBeNull();
  });

  it('typing left unsaved by a closed window comes back in the next one', async () => {
    noteApi({ refuse: () => apiError(0, 'NETWORK') });
    openNote();
    await typeInto('!');
    saveShortcut();
    await screen.findByRole('alert');

    cleanup();
    noteApi();
    openNote();
    expect((await textArea()).value).toBe('Olá\nmundo!');
    expect(status().textContent).toBe('Alterações não salvas');
  });
});

describe('keyboard and screen reader', () => {
  it('announces a draft offer, while focus stays in the text', async () => {
    noteApi();
    writeDraft('doc-1', { text: 'escrito antes', baseRevision: 1 });
    openNote();
    const area = await textArea();
    expect(screen.getByRole('alert').textContent).toContain(
      'Há uma alteração local não salva de outra sessão.',
    );
    expect(document.activeElement).toBe(area);
  });

  const offerADraft = {
    api: () => ({}),
    beforeOpening: () => writeDraft('doc-1', { text: 'escrito antes', baseRevision: 1 }),
    afterOpening: async () => {},
  };
  const failASave = (refusal: () => Response) => ({
    api: () => {
      let saves = 0;
      return { refuse: () => (saves++ === 0 ? refusal() : undefined) };
    },
    beforeOpening: () => {},
    afterOpening: async () => {
      await typeInto('!');
      saveShortcut();
    },
  });

  // Each of these buttons goes away once pressed: focus must not fall to the page body.
  it.each([
    { button: 'Usar texto local', ...offerADraft },
    { button: 'Descartar', ...offerADraft },
    { button: 'Recarregar', ...failASave(() => apiError(409, 'PAGE_CONTENT_CONFLICT')) },
    { button: 'Tentar novamente', ...failASave(() => apiError(503, 'RATE_LIMITED')) },
  ])(
    'after $button focus is back in the text',
    async ({ button, api, beforeOpening, afterOpening }) => {
      noteApi(api());
      beforeOpening();
      openNote();
      const area = await textArea();
      await afterOpening();
      await userEvent.click(await screen.findByRole('button', { name: button }));
      await waitFor(() => expect(screen.queryByRole('button', { name: button })).toBeNull());
      expect(document.activeElement).toBe(area);
    },
  );
});

describe('closing', () => {
  async function noteWithChange(
    host: Record<string, unknown>,
    api: Parameters<typeof noteApi>[0] = {},
  ) {
    const server = noteApi(api);
    const fake = openNote(host);
    const area = await typeInto('!');
    return { server, fake, area };
  }

  const closeButton = () => screen.getByRole('button', { name: 'Fechar nota' });

  it.each([
    ['the close button', () => fireEvent.click(closeButton())],
    ['the host asking', (host: FakeHost) => act(() => host.emit(HOST_EVENTS.stickyCloseRequested))],
  ])('%s saves what is pending, then asks the host to close', async (_name, request) => {
    const { server, fake } = await noteWithChange({});
    await request(fake);
    await waitFor(() => expect(fake.callsOf('close_sticky_note')).toHaveLength(1));
    expect(server.saves.map((save) => save.payload.html)).toEqual(['<p>Olá</p><p>mundo!</p>']);
    expect(fake.calls.findIndex((call) => call.name === 'close_sticky_note')).toBeGreaterThan(-1);
    expect(closeButton()).toHaveProperty('disabled', true);
  });

  it('a save that fails keeps the window open with the text and the close error', async () => {
    const { fake, area } = await noteWithChange({}, { refuse: () => apiError(0, 'NETWORK') });
    fireEvent.click(closeButton());
    expect(
      await screen.findByText('Não foi possível salvar antes de fechar. A nota continua aberta.'),
    ).toBeTruthy();
    expect(fake.callsOf('close_sticky_note')).toHaveLength(0);
    expect(area.value).toBe('Olá\nmundo!');
    expect(area.readOnly).toBe(false);
    expect(closeButton()).toHaveProperty('disabled', false);
  });

  it('a host that refuses to close leaves the note usable with the close error', async () => {
    const { fake } = await noteWithChange({
      close_sticky_note: () => {
        throw new Error('no');
      },
    });
    fireEvent.click(closeButton());
    expect(
      await screen.findByText('Não foi possível salvar antes de fechar. A nota continua aberta.'),
    ).toBeTruthy();
    expect(fake.callsOf('close_sticky_note')).toHaveLength(1);
    expect(closeButton()).toHaveProperty('disabled', false);
  });

  it('a second request while closing is ignored', async () => {
    let finish: (value: null) => void = () => {};
    const { fake } = await noteWithChange({
      close_sticky_note: () => new Promise((resolve) => (finish = resolve)),
    });
    fireEvent.click(closeButton());
    await waitFor(() => expect(fake.callsOf('close_sticky_note')).toHaveLength(1));
    act(() => fake.emit(HOST_EVENTS.stickyCloseRequested));
    fireEvent.click(closeButton());
    await act(async () => finish(null));
    expect(fake.callsOf('close_sticky_note')).toHaveLength(1);
  });
});

describe('pin and open page', () => {
  const pinButton = (name: string) => screen.getByRole('button', { name });

  it('saves first, then pins, shown at once', async () => {
    const api = noteApi();
    const host = openNote();
    await typeInto('!');
    fireEvent.click(pinButton('Fixar no topo'));
    await waitFor(() => expect(host.callsOf('set_sticky_note_pinned')).toEqual([{ pinned: true }]));
    expect(api.saves).toHaveLength(1);
    expect(host.model.stickyNotes.get('doc-1')).toMatchObject({ pinned: true, open: true });
    expect(pinButton('Desafixar').getAttribute('aria-pressed')).toBe('true');
  });

  it.each([
    {
      name: 'the save before it fails: nothing asked of the host',
      refuse: () => apiError(500, 'INTERNAL'),
      recorded: true,
      calls: 0,
    },
    {
      name: 'the host refuses (it has no record of the note): the old state shows again',
      refuse: () => undefined,
      recorded: false,
      calls: 1,
    },
  ])('$name, with a notice', async ({ refuse, recorded, calls }) => {
    noteApi({ refuse });
    const fake = openNote();
    if (!recorded) fake.model.stickyNotes.clear();
    await typeInto('!');
    fireEvent.click(pinButton('Fixar no topo'));
    expect(await screen.findByText('Não foi possível alterar a fixação da nota.')).toBeTruthy();
    expect(fake.callsOf('set_sticky_note_pinned')).toHaveLength(calls);
    expect(pinButton('Fixar no topo').getAttribute('aria-pressed')).toBe('false');
  });

  it('a note opened pinned starts pressed and unpins', async () => {
    noteApi();
    const host = openNote({}, { ...PARAMS, pinned: true });
    await textArea();
    fireEvent.click(pinButton('Desafixar'));
    await waitFor(() =>
      expect(host.callsOf('set_sticky_note_pinned')).toEqual([{ pinned: false }]),
    );
  });

  it('open page hands the document to the main window; a failure is a notice', async () => {
    noteApi();
    const host = openNote({
      open_desktop_document: () => {
        throw new Error('no');
      },
    });
    await textArea();
    fireEvent.click(screen.getByRole('button', { name: 'Abrir página' }));
    expect(
      await screen.findByText('Não foi possível abrir o documento na janela principal.'),
    ).toBeTruthy();
    expect(host.callsOf('open_desktop_document')).toEqual([
      { workspaceId: 'ws-1', documentId: 'doc-1' },
    ]);
  });
});

import assert from 'node:assert/strict';
import { test } from 'node:test';
import { seriousViolations } from '../lib/axe.mjs';
import { baseUrl } from '../lib/browser.mjs';
import { ANA, startSession } from '../lib/session.mjs';
import { paragraphs, switchWorkspaceApi, workspaceApi } from '../lib/workspace-api.mjs';

const WORKSPACE = 'ws-pessoal';
const noteUrl = (workspaceId, documentId) =>
  `${baseUrl()}/sticky-note.html?workspaceId=${workspaceId}&documentId=${documentId}&pinned=0`;

/** Ana, signed in, with a page of her own opened as a note. */
async function openNote(t, title, html) {
  const session = await startSession(t, ANA, { signedIn: true });
  const api = workspaceApi(session.host.session.tokens.access_token);
  const documentId = await api.createPage(WORKSPACE, title, html);
  // As the main page does: the host records the note, then its window loads the page.
  await session.host.handle('open_sticky_note', { workspaceId: WORKSPACE, documentId });
  await session.page.goto(noteUrl(WORKSPACE, documentId));
  const area = session.page.getByRole('textbox', { name: 'Escreva sua nota…' });
  await area.waitFor();
  return {
    ...session,
    api,
    area,
    documentId,
    serverHtml: async () => (await api.read(WORKSPACE, documentId)).html,
    status: (text) => session.page.locator('.sticky-status', { hasText: text }).waitFor(),
  };
}

const readOnly = (area) => area.evaluate((element) => element.readOnly);

/** Waits until a check on this side (the API, the host stand-in) holds. */
async function until(check, what, timeoutMs = 10_000) {
  const deadline = Date.now() + timeoutMs;
  while (!(await check())) {
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
}

test('a note saves what is typed, comes back pinned with its text, and saves before it closes', async (t) => {
  const { page, area, host, errors, documentId, serverHtml, status } = await openNote(
    t,
    'Compras da semana',
    paragraphs('Café', 'Pão'),
  );
  assert.equal(await area.inputValue(), 'Café\nPão');
  assert.equal(await page.title(), 'Compras da semana');
  assert.equal(await page.evaluate(() => document.activeElement?.tagName), 'TEXTAREA');

  await page.keyboard.type('\nLeite & <mel>');
  const saved = paragraphs('Café', 'Pão', 'Leite & <mel>');
  await until(async () => (await serverHtml()) === saved, 'the typed text on the server');
  await status('Salvo');

  // Typed just before pinning: saved before the host replaces the window.
  await page.keyboard.type('!');
  const replacement = page.context().waitForEvent('page');
  await page.getByRole('button', { name: 'Fixar no topo' }).click();
  const pinned = await replacement;
  // Saved by the old page, before the new one could save anything of its own.
  assert.equal(await serverHtml(), paragraphs('Café', 'Pão', 'Leite & <mel>!'));
  await until(() => page.isClosed(), 'the unpinned window to go');
  await pinned.waitForURL(/&pinned=1$/);
  const pinnedArea = pinned.getByRole('textbox', { name: 'Escreva sua nota…' });
  await pinnedArea.waitFor();
  assert.equal(await pinnedArea.inputValue(), 'Café\nPão\nLeite & <mel>!');
  await pinned.getByRole('button', { name: 'Desafixar', pressed: true }).waitFor();
  assert.deepEqual(host.desktop.stickyNotes.get(documentId), {
    workspaceId: WORKSPACE,
    documentId,
    pinned: true,
    open: true,
  });

  await pinned.keyboard.type('?');
  await pinned.getByRole('button', { name: 'Fechar nota' }).click();
  await until(() => pinned.isClosed(), 'the note window to close');
  assert.equal(await serverHtml(), paragraphs('Café', 'Pão', 'Leite & <mel>!?'));
  assert.equal(host.desktop.stickyNotes.get(documentId).open, false);
  assert.deepEqual(errors, []);
});

test('a page changed elsewhere gives a conflict; reload brings its text and editing goes on', async (t) => {
  const { page, area, api, documentId, serverHtml, status } = await openNote(
    t,
    'Nota em conflito',
    paragraphs('versão inicial'),
  );
  await api.write(WORKSPACE, documentId, paragraphs('mudado em outro lugar'));

  await page.keyboard.type(' e minha parte');
  await page
    .getByRole('alert')
    .filter({ hasText: 'A página foi alterada em outro lugar. Recarregue para continuar.' })
    .waitFor();
  await status('Conflito');
  assert.equal(await readOnly(area), true);
  assert.equal(await area.inputValue(), 'versão inicial e minha parte');

  await page.getByRole('button', { name: 'Recarregar' }).click();
  await status('Salvo');
  assert.equal(await area.inputValue(), 'mudado em outro lugar');
  assert.equal(await readOnly(area), false);

  await area.press('End');
  await page.keyboard.type('!');
  await status('Salvo');
  assert.equal(await serverHtml(), paragraphs('mudado em outro lugar!'));
});

test('typing while the API is stopped is kept, and saved once it is back', async (t) => {
  t.after(() => switchWorkspaceApi('up'));
  const { page, area, api, documentId, serverHtml, status } = await openNote(
    t,
    'Nota sem conexão',
    paragraphs('a'),
  );
  await page.keyboard.type('b');
  await status('Salvo');

  await switchWorkspaceApi('down');
  await page.keyboard.type('c');
  await page
    .getByRole('alert')
    .filter({ hasText: 'Sem conexão com o servidor. Verifique sua rede e tente novamente.' })
    .waitFor();
  await status('Não foi possível salvar a nota.');
  assert.equal(await area.inputValue(), 'abc');

  // Back, and the window reloaded: the draft of the same revision is taken and saved.
  await switchWorkspaceApi('up');
  await page.reload();
  await status('Salvo');
  assert.equal(await area.inputValue(), 'abc');
  assert.equal(await serverHtml(), paragraphs('abc'));

  // Offline again, and meanwhile the page changes elsewhere: the draft is offered.
  await switchWorkspaceApi('down');
  await area.press('End');
  await page.keyboard.type('d');
  await status('Não foi possível salvar a nota.');
  await switchWorkspaceApi('up');
  await api.write(WORKSPACE, documentId, paragraphs('outro texto'));
  await page.reload();
  await page.getByText('Há uma alteração local não salva de outra sessão.').waitFor();
  assert.equal(await area.inputValue(), 'outro texto');

  await page.getByRole('button', { name: 'Usar texto local' }).click();
  assert.equal(await area.inputValue(), 'abcd');
  await status('Salvo');
  assert.equal(await serverHtml(), paragraphs('abcd'));
});

test('a read-only member cannot edit and closes without saving', async (t) => {
  const { page, host } = await startSession(t, ANA, { signedIn: true });
  const writes = [];
  page.on('request', (request) => request.method() === 'PUT' && writes.push(request.url()));
  await page.goto(noteUrl('ws-diretoria', 'doc-metas'));
  const area = page.getByRole('textbox', { name: 'Escreva sua nota…' });
  await area.waitFor();
  await page.getByText('Somente leitura').waitFor();
  assert.equal(await readOnly(area), true);
  const before = await area.inputValue();
  await page.keyboard.type('x');
  await page.keyboard.press('Control+s');
  assert.equal(await area.inputValue(), before);

  await page.getByRole('button', { name: 'Fechar nota' }).click();
  await until(() => host.callsOf('close_sticky_note').length === 1, 'the close request');
  assert.deepEqual(writes, []);
});

test('a trashed page is unavailable, and that view still closes the window', async (t) => {
  const { page, host } = await startSession(t, ANA, { signedIn: true });
  await page.goto(noteUrl('ws-produto', 'doc-rascunho'));
  await page.getByText('Esta nota não está disponível ou você perdeu o acesso.').waitFor();
  assert.equal(await page.getByRole('textbox').count(), 0);
  await page.getByRole('button', { name: 'Fechar nota' }).click();
  await until(() => host.callsOf('close_sticky_note').length === 1, 'the close request');
});

test('the note has no serious accessibility fault in any language', async (t) => {
  const session = await startSession(t, ANA, { signedIn: true });
  const { page } = session;
  const api = workspaceApi(session.host.session.tokens.access_token);
  const documentId = await api.createPage(WORKSPACE, 'Nota acessível', paragraphs('texto'));
  const views = [
    // An editable note with a draft offered, so the banner is checked too.
    [noteUrl(WORKSPACE, documentId), 'textarea'],
    [noteUrl('ws-diretoria', 'doc-metas'), 'textarea[readonly]'],
    [noteUrl('ws-produto', 'doc-rascunho'), '.sticky-unavailable'],
  ];
  for (const language of ['pt-BR', 'en', 'es']) {
    for (const [url, ready] of views) {
      await page.goto(`${baseUrl()}/robots.txt`);
      await page.evaluate(
        ([key, locale, draftKey]) => {
          localStorage.setItem('tovira-locale', locale);
          localStorage.setItem(draftKey, JSON.stringify({ text: 'antigo', baseRevision: 0 }));
        },
        ['tovira-locale', language, `tovira:desktop:sticky:${documentId}`],
      );
      await page.goto(url);
      await page.locator(ready).waitFor();
      assert.equal(await page.evaluate(() => document.documentElement.lang), language);
      assert.deepEqual(await seriousViolations(page), [], `${language} ${url}`);
    }
  }
});

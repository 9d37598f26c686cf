import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { signIn } from '../lib/login-client.js';
import { OTHER_RESOURCE } from '../src/config.js';
import { call, pageSave } from './helpers/api.js';
import { startTestStack } from './helpers/stack.js';

let stack;
let ana;
let bruno;
before(async () => {
  stack = await startTestStack();
  ana = (await signIn({ email: 'ana@tovira.test', password: 'tovira123' })).access_token;
  bruno = (await signIn({ email: 'bruno@tovira.test', password: 'tovira123', redirectPort: 53683 })).access_token;
});
after(() => stack?.close());

const CONTENT = '/workspaces/ws-produto/documents/doc-roteiro/page-content';

function assertError(answer, status, code) {
  assert.equal(answer.status, status, JSON.stringify(answer.body));
  assert.equal(answer.body.error.code, code);
  assert.equal(typeof answer.body.error.message, 'string');
  assert.equal(answer.body.error.requestId, answer.headers.get('x-request-id'));
  assert.doesNotMatch(JSON.stringify(answer.body), /\bat .+:\d+:\d+/, 'no stack trace');
}

describe('workspace API', () => {
  test('refuses a missing, malformed or foreign-audience token with 401', async () => {
    const foreign = (await signIn({ email: 'ana@tovira.test', password: 'tovira123', resource: OTHER_RESOURCE }))
      .access_token;
    for (const token of [undefined, 'not-a-jwt', foreign]) {
      assertError(await call('/workspaces', { token }), 401, 'UNAUTHENTICATED');
    }
  });

  test('lists the caller\'s workspaces with roles and hides the others', async () => {
    const { body } = await call('/workspaces', { token: ana });
    assert.deepEqual(
      body.workspaces.map((w) => [w.id, w.role]),
      [['ws-produto', 'owner'], ['ws-pessoal', 'owner'], ['ws-diretoria', 'viewer']],
    );
    assertError(await call('/workspaces/ws-vendas/documents', { token: ana }), 404, 'NOT_FOUND');
    const members = (await call('/workspaces/ws-produto/members', { token: ana })).body.members;
    assert.deepEqual(new Set(members.map((m) => m.status)), new Set(['active', 'invited']));
  });

  test('documents carry metadata of all kinds, nesting, trash and the caller\'s permission', async () => {
    const { body } = await call('/workspaces/ws-produto/documents', { token: ana });
    assert.deepEqual(new Set(body.documents.map((d) => d.kind)), new Set(['page', 'board', 'collection']));
    assert.ok(body.documents.some((d) => d.parentId !== null));
    assert.equal(body.documents.filter((d) => d.deletedAt !== null).length, 1);
    const viewed = (await call('/workspaces/ws-diretoria/documents', { token: ana })).body.documents;
    assert.ok(viewed.every((d) => d.permission === 'view'));
  });

  test('search pages by 20 with offset until hasMore is false', async () => {
    const first = (await call('/workspaces/ws-produto/search?q=nota', { token: ana })).body;
    assert.equal(first.query, 'nota');
    assert.equal(first.results.length, 20);
    assert.equal(first.hasMore, true);
    const second = (await call('/workspaces/ws-produto/search?q=nota&offset=20', { token: ana })).body;
    assert.ok(second.results.length > 0 && second.results.length <= 20);
    assert.equal(second.hasMore, false);
    const ids = [...first.results, ...second.results].map((r) => r.document.id);
    assert.equal(new Set(ids).size, ids.length, 'pages do not overlap');
    assert.ok(!ids.includes('doc-rascunho'), 'trash is not searched');
    const board = second.results.find((r) => r.document.kind === 'board');
    assert.equal(board.match, 'content');
    assert.match(board.snippet, /nota/i);
  });

  test('a save on a stale revision is a 409 conflict', async () => {
    const content = (await call(CONTENT, { token: ana })).body;
    const saved = await call(CONTENT, { token: ana, method: 'PUT', body: pageSave(content, 'primeira') });
    assert.equal(saved.status, 200);
    assert.equal(saved.body.revision, content.revision + 1);
    assert.equal(saved.body.html, '<p>primeira</p>');
    const stale = await call(CONTENT, { token: bruno, method: 'PUT', body: pageSave(content, 'segunda') });
    assertError(stale, 409, 'PAGE_CONTENT_CONFLICT');
  });

  test('a viewer cannot save a page or create a document', async () => {
    const path = '/workspaces/ws-diretoria/documents/doc-metas/page-content';
    const content = (await call(path, { token: ana })).body;
    assertError(await call(path, { token: ana, method: 'PUT', body: pageSave(content, 'x') }), 403, 'FORBIDDEN');
    const create = { title: 'Nota', kind: 'page', parentId: null, visibility: 'restricted' };
    assertError(await call('/workspaces/ws-diretoria/documents', { token: ana, method: 'POST', body: create }), 403, 'FORBIDDEN');
  });

  test('bad bodies and parameters are 400 INVALID_INPUT', async () => {
    const content = (await call(CONTENT, { token: ana })).body;
    const good = pageSave(content, 'ok');
    const bad = [
      ['not JSON', { rawBody: '{"baseRevision":' }],
      ['no payload', { body: { baseRevision: content.revision } }],
      ['extra member', { body: { ...good, extra: 1 } }],
      ['wrong format', { body: { ...good, payload: { ...good.payload, format: 'text' } } }],
      ['fractional revision', { body: { ...good, baseRevision: 1.5 } }],
      ['other document', { body: { ...good, payload: { ...good.payload, documentId: 'doc-caderno' } } }],
    ];
    for (const [what, request] of bad) {
      const answer = await call(CONTENT, { token: ana, method: 'PUT', ...request });
      assert.equal(answer.status, 400, what);
      assertError(answer, 400, 'INVALID_INPUT');
    }
    for (const path of ['/workspaces/ws-produto/search?q=nota&offset=-1', '/workspaces/%E0%A4%A/documents']) {
      assertError(await call(path, { token: ana }), 400, 'INVALID_INPUT');
    }
    assertError(await call('/account/preferences', { token: ana, method: 'PATCH', body: { locale: 'fr' } }), 400, 'INVALID_INPUT');
  });

  test('a new page starts at revision 0 and can be saved', async () => {
    const body = { title: 'Nota adesiva · hoje', kind: 'page', parentId: null, visibility: 'restricted' };
    const created = await call('/workspaces/ws-produto/documents', { token: ana, method: 'POST', body });
    assert.equal(created.status, 201);
    assert.equal(created.body.permission, 'edit');
    assert.equal(created.body.createdBy, 'user-ana');
    const path = `/workspaces/ws-produto/documents/${created.body.id}/page-content`;
    const content = (await call(path, { token: ana })).body;
    assert.equal(content.revision, 0);
    const saved = await call(path, { token: ana, method: 'PUT', body: pageSave(content, 'nova') });
    assert.equal(saved.body.revision, 1);
  });

  test('a collaboration ticket is short-lived, follows the role and can carry the page state', async () => {
    const path = (workspace, document) => `/workspaces/${workspace}/documents/${document}/collaboration-ticket`;
    const edit = await call(path('ws-produto', 'doc-roteiro'), {
      token: ana, method: 'POST', body: { mode: 'edit', includePageState: true },
    });
    assert.equal(edit.status, 201);
    assert.match(edit.body.ticket, /^[A-Za-z0-9_-]{32}$/);
    assert.equal(edit.body.mode, 'edit');
    assert.ok(Date.parse(edit.body.expiresAt) > Date.now());
    assert.equal(edit.body.pageState.documentId, 'doc-roteiro');
    const view = await call(path('ws-diretoria', 'doc-metas'), {
      token: ana, method: 'POST', body: { mode: 'view', includePageState: false },
    });
    assert.equal(view.body.pageState, null);
    const refused = [
      [path('ws-diretoria', 'doc-metas'), { mode: 'edit', includePageState: false }, 403, 'FORBIDDEN'],
      [path('ws-produto', 'doc-missing'), { mode: 'view', includePageState: false }, 404, 'NOT_FOUND'],
      [path('ws-produto', 'doc-roteiro'), { mode: 'view' }, 400, 'INVALID_INPUT'],
    ];
    for (const [where, body, status, code] of refused) {
      assertError(await call(where, { token: ana, method: 'POST', body }), status, code);
    }
    assertError(await call(path('ws-produto', 'doc-roteiro'), { method: 'POST', body: {} }), 401, 'UNAUTHENTICATED');
  });

  test('the account locale is kept', async () => {
    assert.deepEqual((await call('/account/preferences', { token: bruno })).body, { locale: null });
    const patched = await call('/account/preferences', { token: bruno, method: 'PATCH', body: { locale: 'es' } });
    assert.deepEqual(patched.body, { locale: 'es' });
    assert.deepEqual((await call('/account/preferences', { token: bruno })).body, { locale: 'es' });
  });

  test('a restricted page is its creator\'s alone; to others it does not exist', async () => {
    const documents = '/workspaces/ws-produto/documents';
    const create = (token, title, visibility, parentId = null) =>
      call(documents, { token, method: 'POST', body: { title, kind: 'page', parentId, visibility } });
    const note = (await create(ana, 'Lembrete particular', 'restricted')).body;
    const shared = (await create(ana, 'Lembrete da equipe', 'workspace')).body;
    const content = `${documents}/${note.id}/page-content`;
    const ticket = `${documents}/${note.id}/collaboration-ticket`;
    const empty = (await call(content, { token: ana })).body;
    const saved = (await call(content, { token: ana, method: 'PUT', body: pageSave(empty, 'segredo') })).body;

    const listed = async (token) => (await call(documents, { token })).body.documents.map((d) => d.id);
    const found = async (token, q) =>
      (await call(`/workspaces/ws-produto/search?q=${q}`, { token })).body.results.map((r) => r.document.id);
    assert.ok((await listed(bruno)).includes(shared.id), 'a workspace page is everyone\'s');
    assert.ok(!(await listed(bruno)).includes(note.id));
    assert.deepEqual(await found(bruno, 'lembrete'), [shared.id]);
    assert.deepEqual(await found(bruno, 'segredo'), []);
    const refused = [
      ['read', content, {}],
      ['save', content, { method: 'PUT', body: pageSave(saved, 'de Bruno') }],
      ['ticket', ticket, { method: 'POST', body: { mode: 'view', includePageState: true } }],
    ];
    for (const [what, where, request] of refused) {
      const answer = await call(where, { token: bruno, ...request });
      assert.equal(answer.status, 404, what);
      assertError(answer, 404, 'NOT_FOUND');
    }
    assertError(await create(bruno, 'Filha', 'workspace', note.id), 400, 'INVALID_INPUT');

    assert.ok((await listed(ana)).includes(note.id));
    assert.deepEqual(new Set(await found(ana, 'lembrete')), new Set([note.id, shared.id]));
    assert.deepEqual(await found(ana, 'segredo'), [note.id]);
    assert.equal((await call(content, { token: ana })).body.html, '<p>segredo</p>', 'Bruno\'s save changed nothing');
    assert.equal((await call(content, { token: ana, method: 'PUT', body: pageSave(saved, 'mais') })).status, 200);
    const edit = { mode: 'edit', includePageState: false };
    assert.equal((await call(ticket, { token: ana, method: 'POST', body: edit })).status, 201);
    assert.equal((await create(ana, 'Filha', 'restricted', note.id)).status, 201);
  });

  test('the admin switch stops the API (connections refused) and starts it again with its data', async () => {
    const post = (state) =>
      fetch(`http://127.0.0.1:5444/__devstack/workspace-api?state=${state}`, {
        method: 'POST',
        headers: { 'x-devstack-admin': '1' },
      });
    const switchTo = async (state) => (await post(state)).json();
    const before = (await call(CONTENT, { token: ana })).body;
    assert.deepEqual(await switchTo('down'), { state: 'down' });
    assert.deepEqual(await switchTo('down'), { state: 'down' });
    await assert.rejects(call(CONTENT, { token: ana }), (err) => err.cause?.code === 'ECONNREFUSED');
    assert.deepEqual(await switchTo('up'), { state: 'up' });
    assert.deepEqual(await switchTo('up'), { state: 'up' });
    assert.equal((await call(CONTENT, { token: ana })).body.revision, before.revision);
    assert.equal((await post('off')).status, 400);
  });

  test('CORS preflight reflects the page origin', async () => {
    const response = await fetch('http://localhost:5000/api/workspaces', {
      method: 'OPTIONS',
      headers: { origin: 'http://localhost:4005', 'access-control-request-method': 'PUT' },
    });
    assert.equal(response.status, 204);
    assert.equal(response.headers.get('access-control-allow-origin'), 'http://localhost:4005');
    assert.match(response.headers.get('access-control-allow-headers'), /Authorization/);
  });
});

// The quick search page and the main page's desktop features against the local stack,
// with the host stand-in routing commands and events between the two windows.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { seriousViolations } from '../lib/axe.mjs';
import { baseUrl } from '../lib/browser.mjs';
import { ANA, startSession } from '../lib/session.mjs';
import { ADMIN_HEADERS } from '../lib/stack.mjs';
import { UPDATE_ADMIN, localUpdateService } from '../lib/update-service.mjs';

const SEARCH_FIELD = { name: 'Busque páginas, quadros e coleções…' };

async function until(probe, what) {
  for (const end = Date.now() + 10_000; Date.now() < end;) {
    if (await probe()) return;
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  assert.fail(`gave up waiting for ${what}`);
}

async function openWindows(t, { locale } = {}) {
  const session = await startSession(t, ANA, { signedIn: true });
  const { page } = session;
  if (locale)
    await page.context().addInitScript((l) => localStorage.setItem('tovira-locale', l), locale);
  await page.goto(`${baseUrl()}/w/ws-produto`);
  await page.getByRole('navigation').first().waitFor();
  const search = await page.context().newPage();
  await search.goto(`${baseUrl()}/desktop-search.html`);
  return { ...session, main: page, search };
}

test('searching "nota" pages by keyboard, Enter opens the result in the main window, Escape hides', async (t) => {
  const { host, main, search, errors } = await openWindows(t);
  const field = search.getByRole('combobox', SEARCH_FIELD);
  await field.fill('nota');
  const results = search.getByRole('listbox', { name: 'Comandos e documentos' });
  await results.getByRole('option').nth(20).waitFor();
  assert.equal(await results.getByRole('option').count(), 21);
  await search.getByText('20 resultados carregados').waitFor();

  await field.press('ArrowUp');
  assert.equal(await field.getAttribute('aria-activedescendant'), 'search-load-more');
  await field.press('Enter');
  await until(async () => (await results.getByRole('option').count()) > 21, 'the second page');
  assert.ok(await search.getByText(/^\d+ resultados/).isVisible());

  let active;
  do {
    await field.press('ArrowDown');
    active = await field.getAttribute('aria-activedescendant');
  } while (!active.startsWith('search-hit-'));
  const chosen = active.replace('search-hit-', '');
  await field.press('Enter');

  await main.waitForURL(`${baseUrl()}/w/ws-produto/d/${chosen}`);
  assert.deepEqual(host.callsOf('open_desktop_document'), [
    { workspaceId: 'ws-produto', documentId: chosen },
  ]);
  await until(() => host.desktop.pending === null, 'the main page to clear the hand-off');
  assert.equal(host.callsOf('hide_desktop_search').length, 0, 'the host hides, not the page');

  await field.press('Escape');
  await until(() => host.callsOf('hide_desktop_search').length === 1, 'Escape to hide');
  const inter = await main.evaluate(async () => {
    await document.fonts.ready;
    return [...document.fonts].some((face) => face.family === 'Inter' && face.status === 'loaded');
  });
  assert.ok(inter, 'the pages are set in Inter');
  assert.deepEqual(errors, []);
});

test('the update panel against the local update endpoint: none, same and newer with progress', async (t) => {
  const { host, page, errors } = await startSession(t, ANA, { signedIn: true });
  const updates = localUpdateService((label, event, payload) => host.emitTo(label, event, payload));
  Object.assign(host.services, updates.operations);
  const mode = (name) =>
    fetch(`${UPDATE_ADMIN}?mode=${name}`, { method: 'POST', headers: ADMIN_HEADERS });
  t.after(() => mode('newer'));
  await page.goto(`${baseUrl()}/w/ws-produto/account`);
  const panel = page.getByRole('region', { name: 'Atualizações do aplicativo' });
  const check = panel.getByRole('button', { name: 'Verificar atualizações' });

  const modes = [
    ['none', 'Você já está na versão mais recente.'],
    ['same', 'Você já está na versão mais recente.'],
    ['newer', 'Atualização 0.16.0 disponível.'],
  ];
  for (const [index, [name, text]] of modes.entries()) {
    await mode(name);
    await check.click();
    await until(() => host.callsOf('plugin:updater|check').length === index + 1, `check ${name}`);
    await until(() => check.isEnabled(), `check ${name} to end`);
    await panel.getByText(text).waitFor();
    assert.equal(
      await panel.getByRole('button', { name: 'Baixar e instalar' }).count(),
      name === 'newer' ? 1 : 0,
      name,
    );
  }

  await panel.getByRole('button', { name: 'Baixar e instalar' }).click();
  const bar = panel.getByRole('progressbar');
  await panel.getByText(/\(100%\)$/).waitFor();
  assert.equal(await bar.evaluate((element) => element.value), 100);
  assert.equal(updates.installed.length, 1);
  assert.equal(updates.installed[0].version, '0.16.0');
  assert.ok(updates.installed[0].bytes > 0);
  assert.ok(await panel.getByRole('button', { name: 'Baixando e instalando…' }).isDisabled());
  assert.deepEqual(errors, []);
});

for (const locale of ['pt-BR', 'en', 'es']) {
  test(`no serious accessibility violation on the search page and the desktop card (${locale})`, async (t) => {
    const { main, search } = await openWindows(t, { locale });
    const field = search.locator('#tovira-global-search');
    await field.fill('nota');
    await search.locator('#search-load-more').waitFor();
    await search.locator('.search-filter-toggle').click();
    assert.deepEqual(await seriousViolations(search), [], `search page, ${locale}`);

    await main.goto(`${baseUrl()}/w/ws-produto/account`);
    await main.locator('.desktop-card').waitFor();
    assert.equal(await main.evaluate(() => document.documentElement.lang), locale);
    assert.deepEqual(await seriousViolations(main, '.desktop-card'), [], `desktop card, ${locale}`);
  });
}

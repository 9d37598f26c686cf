import assert from 'node:assert/strict';
import { test } from 'node:test';
import { baseUrl } from '../lib/browser.mjs';
import { ANA, startSession } from '../lib/session.mjs';

test('every entry page runs under the content policy, its inline script included', async (t) => {
  const { page, errors, browser } = await startSession(t, ANA, { signedIn: true });
  await page.addInitScript(() => {
    localStorage.setItem('tovira-theme', 'dark');
    localStorage.setItem('tovira-locale', 'es');
  });
  const pages = [
    ['/w/ws-produto', 'Produto Tovira'],
    ['/desktop-search.html', 'Búsqueda en Tovira'],
    ['/sticky-note.html?workspaceId=ws-produto&documentId=x&pinned=0', 'Nota adhesiva'],
  ];
  for (const [path, heading] of pages) {
    await page.goto(`${baseUrl()}${path}`);
    await page.getByRole('heading', { name: heading }).waitFor();
    const root = await page.evaluate(() => ({
      lang: document.documentElement.lang,
      dark: document.documentElement.classList.contains('dark'),
    }));
    assert.deepEqual(root, { lang: 'es', dark: true }, path);
    assert.deepEqual(await browser.contentPolicyViolations(), [], path);
  }
  assert.deepEqual(errors, []);
});

test('the main page shows its splash before its script runs, in the language and theme chosen', async (t) => {
  const { page, browser } = await startSession(t, ANA);
  const shown = () =>
    page.evaluate(() =>
      [...document.querySelectorAll('[data-splash] > *')]
        .filter((element) => getComputedStyle(element).display !== 'none')
        .map((element) => element.getAttribute('src') ?? element.textContent),
    );
  // Without its module script the page shows what it was written with, and no more.
  await page.route('**/assets/main-*.js', (route) => route.abort());
  for (const [language, theme, expected] of [
    ['es', 'dark', ['/brand/tovira-logo-dark.svg', 'Comprobando tu sesión...']],
    ['en', 'light', ['/brand/tovira-logo.svg', 'Checking your session…']],
    ['pt-BR', 'light', ['/brand/tovira-logo.svg', 'Verificando sua sessão…']],
  ]) {
    await page.goto(`${baseUrl()}/`);
    await page.evaluate(
      ([language, theme]) => {
        localStorage.setItem('tovira-locale', language);
        localStorage.setItem('tovira-theme', theme);
      },
      [language, theme],
    );
    await page.reload();
    assert.deepEqual(await shown(), expected, `${language}, ${theme}`);
  }
  // The point where the splash paints is an inline script the content policy admits.
  assert.deepEqual(await browser.contentPolicyViolations(), []);
  await page.unroute('**/assets/main-*.js');
  await page.reload();
  await page.getByRole('button', { name: 'Continuar com a Brivon' }).waitFor();
  assert.equal(await page.locator('[data-splash]').count(), 0);
});

test('files are served at their fixed paths', async () => {
  const robots = await fetch(`${baseUrl()}/robots.txt`);
  assert.equal(await robots.text(), 'User-agent: *\nDisallow: /\n');
  for (const path of ['/favicon.svg', '/brand/tovira-logo.svg', '/brand/tovira-logo-dark.svg']) {
    const response = await fetch(`${baseUrl()}${path}`);
    assert.match(await response.text(), /<svg[\s\S]*Tovira/, path);
  }
});

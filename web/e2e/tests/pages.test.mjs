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

test('files are served at their fixed paths', async () => {
  const robots = await fetch(`${baseUrl()}/robots.txt`);
  assert.equal(await robots.text(), 'User-agent: *\nDisallow: /\n');
  for (const path of ['/favicon.svg', '/brand/tovira-logo.svg', '/brand/tovira-logo-dark.svg']) {
    const response = await fetch(`${baseUrl()}${path}`);
    assert.match(await response.text(), /<svg[\s\S]*Tovira/, path);
  }
});

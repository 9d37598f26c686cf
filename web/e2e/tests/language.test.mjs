import assert from 'node:assert/strict';
import { test } from 'node:test';
import { baseUrl } from '../lib/browser.mjs';
import { BRUNO, startSession } from '../lib/session.mjs';

test('switching the language re-renders in English and tells the host', async (t) => {
  const { host, page, errors } = await startSession(t, BRUNO, { signedIn: true });
  await page.goto(`${baseUrl()}/`);
  await page.waitForURL(/\/w\/[^/]+$/);
  await page.goto(`${page.url()}/account`);
  await page.getByRole('heading', { name: 'Conta' }).waitFor();

  await page.getByLabel('Idioma').selectOption('en');

  await page.getByRole('heading', { name: 'Account' }).waitFor();
  await page.getByRole('button', { name: 'Sign out' }).waitFor();
  assert.equal(await page.evaluate(() => document.documentElement.lang), 'en');
  assert.deepEqual(host.callsOf('sync_desktop_locale').at(-1), { locale: 'en' });

  const token = host.session.tokens.access_token;
  const saved = await fetch('http://localhost:5000/api/account/preferences', {
    headers: { Authorization: `Bearer ${token}` },
  }).then((response) => response.json());
  assert.equal(saved.locale, 'en');
  assert.deepEqual(errors, []);
});

import assert from 'node:assert/strict';
import { test } from 'node:test';
import { baseUrl } from '../lib/browser.mjs';
import { ANA, startSession } from '../lib/session.mjs';

test('signing in from the login page lands on the workspace', async (t) => {
  const { host, page, errors } = await startSession(t, ANA);
  await page.goto(`${baseUrl()}/`);
  await page.waitForURL(`${baseUrl()}/login?returnTo=%2F`);

  await page.getByRole('button', { name: 'Continuar com a Brivon' }).click();

  await page.waitForURL(`${baseUrl()}/w/ws-produto`);
  await page.getByRole('heading', { name: 'Produto Tovira' }).waitFor();
  await page.getByRole('navigation', { name: 'Documentos' }).getByRole('link').first().waitFor();
  assert.equal(host.callsOf('desktop_auth_login').length, 1);
  assert.deepEqual(errors, []);
});

test('a request refused with 401 succeeds after the host refreshes, without signing out', async (t) => {
  const { host, page, errors } = await startSession(t, ANA, { signedIn: true });
  host.staleAccessToken = true;

  await page.goto(`${baseUrl()}/w/ws-produto`);

  await page.getByRole('heading', { name: 'Produto Tovira' }).waitFor();
  await page.getByRole('navigation', { name: 'Documentos' }).getByRole('link').first().waitFor();
  assert.ok(host.callsOf('desktop_auth_refresh').length >= 1);
  assert.equal(host.callsOf('desktop_auth_logout').length, 0);
  assert.equal(new URL(page.url()).pathname, '/w/ws-produto');
  assert.deepEqual(errors, []);
});

test('a request refused again after the refresh signs out and returns to the login page', async (t) => {
  const { host, page } = await startSession(t, ANA, { signedIn: true });
  host.staleAccessToken = true;
  host.refreshRefused = true;

  await page.goto(`${baseUrl()}/w/ws-produto`);

  await page.waitForURL(`${baseUrl()}/login?returnTo=%2Fw%2Fws-produto`);
  await page.getByRole('button', { name: 'Continuar com a Brivon' }).waitFor();
  assert.ok(host.callsOf('desktop_auth_logout').length >= 1);
  assert.equal(host.session, null);
});

test('logging out returns to the login page', async (t) => {
  const { host, page } = await startSession(t, ANA, { signedIn: true });
  await page.goto(`${baseUrl()}/w/ws-produto`);
  await page.getByRole('heading', { name: 'Produto Tovira' }).waitFor();

  await page.getByRole('button', { name: 'Sair' }).click();

  await page.waitForURL(`${baseUrl()}/login`);
  await page.getByRole('button', { name: 'Continuar com a Brivon' }).waitFor();
  assert.equal(host.callsOf('desktop_auth_logout').length, 1);
});

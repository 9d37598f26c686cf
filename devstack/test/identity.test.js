import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { signIn } from '../lib/login-client.js';
import { API_RESOURCE, CLIENT_ID, ISSUER } from '../src/config.js';
import { decodeJwt, startTestStack } from './helpers/stack.js';

let stack;
before(async () => {
  stack = await startTestStack({ DEVSTACK_ACCESS_TOKEN_TTL: '120' });
});
after(() => stack?.close());

function refresh(refreshToken) {
  return fetch(`${ISSUER}/token`, {
    method: 'POST',
    headers: { 'content-type': 'application/x-www-form-urlencoded', accept: 'application/json' },
    body: new URLSearchParams({
      grant_type: 'refresh_token',
      refresh_token: refreshToken,
      client_id: CLIENT_ID,
      resource: API_RESOURCE,
    }),
  });
}

describe('identity provider', () => {
  test('discovery offers PKCE S256 and the endpoints the desktop uses', async () => {
    const discovery = await (await fetch(`${ISSUER}/.well-known/openid-configuration`)).json();
    assert.equal(discovery.issuer, ISSUER);
    assert.deepEqual(discovery.code_challenge_methods_supported, ['S256']);
    for (const member of ['authorization_endpoint', 'token_endpoint', 'userinfo_endpoint']) {
      assert.match(discovery[member], /^http:\/\/127\.0\.0\.1:5010\//);
    }
  });

  for (const [email, port, sub] of [
    ['ana@tovira.test', 53682, 'user-ana'],
    ['bruno@tovira.test', 53683, 'user-bruno'],
  ]) {
    test(`code flow with PKCE and a loopback redirect on port ${port} gives API tokens and a refresh token`, async () => {
      const tokens = await signIn({ email, password: 'tovira123', redirectPort: port });
      assert.equal(tokens.token_type, 'Bearer');
      assert.equal(tokens.expires_in, 120);
      assert.ok(tokens.refresh_token, 'refresh token without prompt=consent');
      const access = decodeJwt(tokens.access_token);
      assert.deepEqual([access.iss, access.aud, access.sub], [ISSUER, API_RESOURCE, sub]);
      const id = decodeJwt(tokens.id_token);
      assert.equal(id.sub, sub);
      assert.ok(id.name && id.email, 'id_token carries the profile');
    });
  }

  test('a wrong password keeps the login form and issues nothing', async () => {
    await assert.rejects(signIn({ email: 'ana@tovira.test', password: 'nope' }), /wrong e-mail or password/);
  });

  // The desktop accepts a refusal only with the state it sent: without it, a cancelled sign-in
  // would wait until its time limit.
  test('cancelling at the login form redirects access_denied with the request\'s state', async () => {
    await assert.rejects(
      signIn({ email: 'ana@tovira.test', password: 'tovira123', cancel: true }),
      { message: 'signIn: access_denied: O usuário cancelou o login.' },
    );
  });

  test('refresh rotates the refresh token; the spent one is refused', async () => {
    const first = await signIn({ email: 'ana@tovira.test', password: 'tovira123' });
    const response = await refresh(first.refresh_token);
    assert.equal(response.status, 200);
    const second = await response.json();
    assert.ok(second.refresh_token && second.refresh_token !== first.refresh_token);
    assert.equal(decodeJwt(second.access_token).aud, API_RESOURCE);

    const reused = await refresh(first.refresh_token);
    assert.equal(reused.status, 400);
    assert.equal((await reused.json()).error, 'invalid_grant');
  });

  test('userinfo answers the profile for the API access token and refuses a bad one', async () => {
    const { access_token: token } = await signIn({ email: 'ana@tovira.test', password: 'tovira123' });
    const userinfo = await fetch(`${ISSUER}/me`, { headers: { authorization: `Bearer ${token}`, accept: 'application/json' } });
    assert.equal(userinfo.status, 200);
    const profile = await userinfo.json();
    assert.equal(profile.sub, 'user-ana');
    assert.equal(profile.name, 'Ana Souza');
    assert.equal(profile.email, 'ana@tovira.test');

    const forged = `${token.slice(0, -4)}AAAA`;
    const refused = await fetch(`${ISSUER}/me`, { headers: { authorization: `Bearer ${forged}` } });
    assert.equal(refused.status, 401);
  });
});

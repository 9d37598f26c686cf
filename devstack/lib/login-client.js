// Signs in against the local identity provider the way the desktop does (authorization
// code + PKCE, loopback redirect), but without a browser: it follows the redirects
// itself, posts the login form (or follows its cancel link) and stops at the redirect to the
// loopback URL. Like the desktop, it reads that redirect only when it carries the request's state.
import { createHash, randomBytes } from 'node:crypto';

const CLIENT_ID = 'brivon-tovira-web';
const SCOPE = 'openid profile email offline_access brivon:api';
const MAX_STEPS = 20;

class CookieJar {
  #cookies = new Map();

  store(response) {
    for (const line of response.headers.getSetCookie()) {
      const [pair, ...attributes] = line.split(';');
      const eq = pair.indexOf('=');
      const name = pair.slice(0, eq).trim();
      const value = pair.slice(eq + 1).trim();
      const expired = attributes.some((a) => /^\s*max-age=0\s*$/i.test(a)) || value === '';
      if (expired) this.#cookies.delete(name);
      else this.#cookies.set(name, value);
    }
  }

  header() {
    return [...this.#cookies].map(([name, value]) => `${name}=${value}`).join('; ');
  }
}

const base64url = (bytes) => Buffer.from(bytes).toString('base64url');

async function request(jar, url, init = {}) {
  const response = await fetch(url, {
    ...init,
    redirect: 'manual',
    headers: { ...init.headers, cookie: jar.header() },
  });
  jar.store(response);
  return response;
}

function loginFormAction(html, pageUrl) {
  const match = /<form[^>]*\baction="([^"]+)"/i.exec(html);
  if (!match) throw new Error('signIn: the login page has no form');
  return new URL(match[1].replaceAll('&amp;', '&'), pageUrl);
}

function cancelLink(html, pageUrl) {
  const match = /<a[^>]*\bclass="cancel"[^>]*\bhref="([^"]+)"/i.exec(html);
  if (!match) throw new Error('signIn: the login page has no cancel link');
  return new URL(match[1].replaceAll('&amp;', '&'), pageUrl);
}

export async function signIn({
  issuer = 'http://127.0.0.1:5010',
  email,
  password,
  redirectPort = 53682,
  resource = 'http://localhost:5000',
  cancel = false,
} = {}) {
  const discovery = await (await fetch(`${issuer}/.well-known/openid-configuration`)).json();
  const redirectUri = `http://127.0.0.1:${redirectPort}/callback`;
  const verifier = base64url(randomBytes(32));
  const challenge = base64url(createHash('sha256').update(verifier).digest());
  const state = base64url(randomBytes(24));

  const authorize = new URL(discovery.authorization_endpoint);
  for (const [name, value] of [
    ['response_type', 'code'],
    ['client_id', CLIENT_ID],
    ['redirect_uri', redirectUri],
    ['scope', SCOPE],
    ['state', state],
    ['code_challenge', challenge],
    ['code_challenge_method', 'S256'],
    ['resource', resource],
  ]) {
    authorize.searchParams.append(name, value);
  }

  const jar = new CookieJar();
  let url = authorize;
  let init = {};
  let code;
  for (let step = 0; step < MAX_STEPS && code === undefined; step += 1) {
    const response = await request(jar, url, init);
    init = {};
    const location = response.headers.get('location');
    if (response.status >= 300 && response.status < 400 && location) {
      const next = new URL(location, url);
      if (next.href.startsWith(`${redirectUri}?`)) {
        const params = next.searchParams;
        if (params.get('state') !== state) throw new Error('signIn: state mismatch');
        if (params.get('error')) {
          throw new Error(`signIn: ${params.get('error')}: ${params.get('error_description') ?? ''}`.trim());
        }
        code = params.get('code');
        break;
      }
      url = next;
      continue;
    }
    const body = await response.text();
    if (response.status === 401 && /role="alert"/.test(body)) throw new Error('signIn: wrong e-mail or password');
    if (response.status === 200 && /<form/i.test(body) && cancel) {
      url = cancelLink(body, url);
      continue;
    }
    if (response.status === 200 && /<form/i.test(body)) {
      url = loginFormAction(body, url);
      init = {
        method: 'POST',
        headers: { 'content-type': 'application/x-www-form-urlencoded' },
        body: new URLSearchParams({ email, password }).toString(),
      };
      continue;
    }
    throw new Error(`signIn: unexpected answer ${response.status} from ${url}: ${body.slice(0, 200)}`);
  }
  if (!code) throw new Error('signIn: the provider never redirected to the loopback URL');

  const tokenResponse = await fetch(discovery.token_endpoint, {
    method: 'POST',
    headers: { 'content-type': 'application/x-www-form-urlencoded', accept: 'application/json' },
    body: new URLSearchParams({
      grant_type: 'authorization_code',
      code,
      redirect_uri: redirectUri,
      client_id: CLIENT_ID,
      code_verifier: verifier,
      resource,
    }).toString(),
  });
  const tokens = await tokenResponse.json();
  if (!tokenResponse.ok) throw new Error(`signIn: token request failed: ${JSON.stringify(tokens)}`);
  return tokens;
}

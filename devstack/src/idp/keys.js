import { randomBytes } from 'node:crypto';
import { exportJWK, generateKeyPair } from 'jose';

// Signing keys and cookie keys live in the database so that tokens and sessions
// survive a restart of the stack.
async function loadOrCreate(db, name, create) {
  const row = db.prepare('SELECT value FROM stack_keys WHERE name = ?').get(name);
  if (row) return JSON.parse(row.value);
  const value = await create();
  db.prepare('INSERT OR IGNORE INTO stack_keys (name, value) VALUES (?, ?)').run(name, JSON.stringify(value));
  return JSON.parse(db.prepare('SELECT value FROM stack_keys WHERE name = ?').get(name).value);
}

export async function loadProviderKeys(db) {
  const signing = await loadOrCreate(db, 'oidc-signing-jwk', async () => {
    const { privateKey } = await generateKeyPair('RS256', { extractable: true });
    const jwk = await exportJWK(privateKey);
    return { ...jwk, kid: randomBytes(8).toString('hex'), alg: 'RS256', use: 'sig' };
  });
  const cookieKeys = await loadOrCreate(db, 'oidc-cookie-keys', async () => [randomBytes(32).toString('base64url')]);
  return { jwks: { keys: [signing] }, cookieKeys };
}

export function publicJwks(jwks) {
  return {
    keys: jwks.keys.map(({ kty, n, e, kid, alg, use, crv, x, y }) =>
      Object.fromEntries(Object.entries({ kty, n, e, crv, x, y, kid, alg, use }).filter(([, v]) => v !== undefined)),
    ),
  };
}

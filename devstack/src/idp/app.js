import express from 'express';
import { accountStore } from './accounts.js';
import { interactionRoutes } from './interactions.js';
import { loadProviderKeys, publicJwks } from './keys.js';
import { createProvider } from './provider.js';
import { apiTokenUserinfo } from './userinfo.js';

// The identity provider as one request handler.
export async function createIdentityApp({ db, accessTokenTtl }) {
  const accounts = accountStore(db);
  const { jwks, cookieKeys } = await loadProviderKeys(db);
  const provider = createProvider({ db, accounts, jwks, cookieKeys, accessTokenTtl });
  provider.on('server_error', (ctx, err) => console.error(`devstack: identity provider error: ${err.stack ?? err}`));

  const app = express();
  app.disable('x-powered-by');
  app.set('etag', false);
  app.use(interactionRoutes(provider, accounts));
  app.all('/me', apiTokenUserinfo(publicJwks(jwks), accounts));
  app.use(provider.callback());
  app.use((err, _req, res, _next) => {
    const known = typeof err?.statusCode === 'number' && err.statusCode < 500;
    if (!known) console.error(`devstack: identity provider error: ${err?.stack ?? err}`);
    res.status(known ? err.statusCode : 500).type('text')
      .send(known ? `${err.error ?? 'error'}: ${err.error_description ?? err.message}` : 'internal error');
  });
  return app;
}

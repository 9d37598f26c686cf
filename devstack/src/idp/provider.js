import { Provider, errors } from './oidc-provider.js';
import { API_RESOURCE, API_SCOPE, CLIENT_ID, ISSUER, OTHER_RESOURCE } from '../config.js';
import { sqliteAdapterFactory } from './adapter.js';

const FIRST_PARTY = new Set([CLIENT_ID]);
const RESOURCES = new Set([API_RESOURCE, OTHER_RESOURCE]);
const OIDC_SCOPES = 'openid profile email offline_access';

function requestedResources(ctx) {
  const { resource } = ctx.oidc.params ?? {};
  if (!resource) return [];
  return (Array.isArray(resource) ? resource : [resource]).filter((r) => RESOURCES.has(r));
}

// First-party clients never see a consent page: their grant is completed here.
async function loadExistingGrant(ctx) {
  const { client, session, provider } = ctx.oidc;
  const grantId = ctx.oidc.result?.consent?.grantId || session.grantIdFor(client.clientId);
  let grant = grantId ? await provider.Grant.find(grantId) : undefined;
  if (!FIRST_PARTY.has(client.clientId) || !session.accountId) return grant;

  grant ??= new provider.Grant({ clientId: client.clientId, accountId: session.accountId });
  grant.addOIDCScope(OIDC_SCOPES);
  for (const resource of requestedResources(ctx)) grant.addResourceScope(resource, API_SCOPE);
  await grant.save();
  return grant;
}

export function createProvider({ db, accounts, jwks, cookieKeys, accessTokenTtl }) {
  return new Provider(ISSUER, {
    adapter: sqliteAdapterFactory(db),
    findAccount: accounts.findAccount,
    jwks,
    cookies: { keys: cookieKeys },
    clients: [
      {
        client_id: CLIENT_ID,
        application_type: 'native',
        token_endpoint_auth_method: 'none',
        redirect_uris: ['http://127.0.0.1/callback'],
        grant_types: ['authorization_code', 'refresh_token'],
        response_types: ['code'],
      },
    ],
    scopes: ['openid', 'profile', 'email', 'offline_access', API_SCOPE],
    claims: {
      openid: ['sub'],
      profile: ['name'],
      email: ['email', 'email_verified'],
    },
    // The host reads the profile from the id_token when userinfo is out of reach.
    conformIdTokenClaims: false,
    pkce: { required: () => true },
    routes: { userinfo: '/me', jwks: '/jwks' },
    interactions: { url: (_ctx, interaction) => `/interaction/${interaction.uid}` },
    loadExistingGrant,
    // The desktop sends no prompt=consent, so offline_access is dropped from its request;
    // its refresh token is granted here instead.
    issueRefreshToken: async (_ctx, client, code) =>
      client.grantTypeAllowed('refresh_token') && (FIRST_PARTY.has(client.clientId) || code.scopes.has('offline_access')),
    expiresWithSession: async () => false,
    rotateRefreshToken: true,
    clientBasedCORS: () => true,
    ttl: {
      AccessToken: accessTokenTtl,
      AuthorizationCode: 120,
      IdToken: 3600,
      Interaction: 3600,
      Session: 14 * 24 * 3600,
      Grant: 30 * 24 * 3600,
      RefreshToken: 30 * 24 * 3600,
    },
    features: {
      devInteractions: { enabled: false },
      userinfo: { enabled: true },
      revocation: { enabled: true },
      resourceIndicators: {
        enabled: true,
        useGrantedResource: async () => true,
        getResourceServerInfo: async (_ctx, resourceIndicator) => {
          if (!RESOURCES.has(resourceIndicator)) throw new errors.InvalidTarget();
          return {
            scope: API_SCOPE,
            audience: resourceIndicator,
            accessTokenTTL: accessTokenTtl,
            accessTokenFormat: 'jwt',
            jwt: { sign: { alg: 'RS256' } },
          };
        },
      },
    },
    renderError: async (ctx, out) => {
      ctx.type = 'html';
      const text = String(out.error_description ?? out.error).replace(/[&<>"]/g, (c) => `&#${c.charCodeAt(0)};`);
      ctx.body = `<!doctype html><meta charset="utf-8"><title>Brivon</title><h1>Erro de login</h1><p>${text}</p>`;
    },
  });
}

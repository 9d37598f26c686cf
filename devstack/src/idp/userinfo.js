import { createLocalJWKSet, jwtVerify } from 'jose';
import { API_RESOURCE, API_SCOPE, ISSUER } from '../config.js';

function bearerToken(req) {
  const match = /^Bearer ([A-Za-z0-9._~+/-]+=*)$/.exec(req.get('authorization') ?? '');
  return match?.[1];
}

function looksLikeJwt(token) {
  return token.split('.').length === 3;
}

// The provider's own userinfo only takes tokens without an audience, but the desktop
// only ever holds a token for the workspace API. This lets that token read the profile
// too, as the real identity service allows; other tokens go on to the provider.
export function apiTokenUserinfo(publicJwks, accounts) {
  const keys = createLocalJWKSet(publicJwks);
  return async (req, res, next) => {
    const token = bearerToken(req);
    if (!token || !looksLikeJwt(token)) return next();
    let payload;
    try {
      ({ payload } = await jwtVerify(token, keys, { issuer: ISSUER, audience: API_RESOURCE, typ: 'at+jwt' }));
    } catch {
      return unauthorized(res, 'invalid token');
    }
    const scopes = typeof payload.scope === 'string' ? payload.scope.split(' ') : [];
    const claims = scopes.includes(API_SCOPE) ? accounts.claimsFor(payload.sub) : undefined;
    if (!claims) return unauthorized(res, 'invalid token');
    res.set('Cache-Control', 'no-store').json(claims);
  };
}

function unauthorized(res, description) {
  res
    .status(401)
    .set('WWW-Authenticate', `Bearer realm="${ISSUER}", error="invalid_token", error_description="${description}"`)
    .set('Cache-Control', 'no-store')
    .json({ error: 'invalid_token', error_description: description });
}

import { createRemoteJWKSet, jwtVerify } from 'jose';
import { API_RESOURCE, API_SCOPE, ISSUER } from '../config.js';
import { unauthenticated } from './errors.js';

// Bearer access tokens of the local provider, for this API only.
export function authenticate({ jwksUrl = `${ISSUER}/jwks` } = {}) {
  const keys = createRemoteJWKSet(new URL(jwksUrl), { cooldownDuration: 1000 });
  return async (req, _res, next) => {
    const match = /^Bearer\s+(\S+)$/i.exec(req.get('authorization') ?? '');
    if (!match) throw unauthenticated();
    let payload;
    try {
      ({ payload } = await jwtVerify(match[1], keys, {
        issuer: ISSUER,
        audience: API_RESOURCE,
        typ: 'at+jwt',
      }));
    } catch {
      throw unauthenticated('The access token is invalid or expired.');
    }
    const scopes = typeof payload.scope === 'string' ? payload.scope.split(' ') : [];
    if (typeof payload.sub !== 'string' || !scopes.includes(API_SCOPE)) {
      throw unauthenticated('The access token does not grant access to this API.');
    }
    req.userId = payload.sub;
    next();
  };
}

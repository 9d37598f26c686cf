import path from 'node:path';
import { fileURLToPath } from 'node:url';

export const DEVSTACK_DIR = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');

export const ISSUER = 'http://127.0.0.1:5010';
export const API_RESOURCE = 'http://localhost:5000';
// A second API the provider knows; its tokens must never open the workspace API.
export const OTHER_RESOURCE = 'http://localhost:5099';
export const CLIENT_ID = 'brivon-tovira-web';
export const SCOPES = 'openid profile email offline_access brivon:api';
export const API_SCOPE = 'brivon:api';

export const PORTS = Object.freeze({
  provider: 5010,
  api: 5000,
  update: 5443,
  updateAdmin: 5444,
});

export const HOST = '127.0.0.1';
export const UPDATE_ORIGIN = 'https://localhost:5443';
// "tampered" offers the newer release with one byte of each download changed.
export const UPDATE_MODES = Object.freeze(['none', 'same', 'newer', 'tampered']);
export const UPDATE_VERSIONS = Object.freeze({ same: '0.15.0', newer: '0.16.0', tampered: '0.16.0' });

export const SECRETS_DIR = path.join(DEVSTACK_DIR, '.secrets');
// Where `make releases` puts the packaged and signed releases, one folder per version.
export const RELEASES_DIR = path.join(DEVSTACK_DIR, '..', 'build', 'releases');

function positiveInt(value, name, fallback) {
  if (value === undefined || value.trim() === '') return fallback;
  const n = Number(value);
  if (!Number.isSafeInteger(n) || n <= 0) {
    throw new ConfigError(`${name} must be a positive whole number of seconds, got "${value}"`);
  }
  return n;
}

export class ConfigError extends Error {}

// A path from the environment, made absolute against the folder the stack starts in: Express
// serves files by absolute path only, and the printed path should say where things are.
function absolutePath(value, fallback) {
  const given = (value ?? '').trim();
  return given ? path.resolve(given) : fallback;
}

// Everything the stack reads from the environment, checked once at start.
export function loadConfig(env = process.env) {
  const updateMode = (env.DEVSTACK_UPDATE_MODE ?? '').trim() || 'newer';
  if (!UPDATE_MODES.includes(updateMode)) {
    throw new ConfigError(`DEVSTACK_UPDATE_MODE must be one of ${UPDATE_MODES.join(', ')}, got "${updateMode}"`);
  }
  return {
    dbPath: absolutePath(env.DEVSTACK_DB, path.join(DEVSTACK_DIR, '.data', 'devstack.sqlite')),
    accessTokenTtl: positiveInt(env.DEVSTACK_ACCESS_TOKEN_TTL, 'DEVSTACK_ACCESS_TOKEN_TTL', 900),
    updateMode,
    secretsDir: SECRETS_DIR,
    releasesDir: absolutePath(env.DEVSTACK_RELEASES, RELEASES_DIR),
  };
}

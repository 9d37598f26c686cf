import fs from 'node:fs';
import path from 'node:path';
import { UPDATE_VERSIONS } from '../config.js';

export class MissingSecretsError extends Error {}

export function artifactName(version) {
  return `tovira-${version}.AppImage`;
}

function read(file) {
  try {
    return fs.readFileSync(file);
  } catch (err) {
    if (err.code !== 'ENOENT') throw err;
    throw new MissingSecretsError(`devstack: missing ${file}; run devstack/scripts/setup-secrets.sh first`);
  }
}

// The TLS pair and the signed installers that setup-secrets.sh made.
export function loadUpdateRelease(secretsDir) {
  const artifacts = new Map();
  for (const version of Object.values(UPDATE_VERSIONS)) {
    const file = path.join(secretsDir, 'update', artifactName(version));
    read(file);
    artifacts.set(artifactName(version), {
      version,
      file,
      signature: read(`${file}.minisig`).toString('base64'),
      publishedAt: fs.statSync(file).mtime.toISOString(),
    });
  }
  return {
    tls: {
      key: read(path.join(secretsDir, 'tls', 'server.key')),
      cert: read(path.join(secretsDir, 'tls', 'server.crt')),
    },
    artifacts,
  };
}

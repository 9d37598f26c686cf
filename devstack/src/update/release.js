import fs from 'node:fs';
import path from 'node:path';

export class MissingSecretsError extends Error {}

// The packages of one release, as scripts/package names them, and the platform keys each
// one is listed under. The bare "linux-x86_64" gets the AppImage, which runs anywhere.
export const KINDS = Object.freeze([
  { kind: 'deb', name: (version) => `tovira-desktop_${version}_amd64.deb`, keys: ['linux-x86_64-deb'] },
  {
    kind: 'appimage',
    name: (version) => `Tovira-${version}-x86_64.AppImage`,
    keys: ['linux-x86_64-appimage', 'linux-x86_64'],
  },
]);

function read(file) {
  try {
    return fs.readFileSync(file);
  } catch (err) {
    if (err.code !== 'ENOENT') throw err;
    throw new MissingSecretsError(`devstack: missing ${file}; run devstack/scripts/setup-secrets.sh first`);
  }
}

// The TLS pair that setup-secrets.sh made.
export function loadTls(secretsDir) {
  return {
    key: read(path.join(secretsDir, 'tls', 'server.key')),
    cert: read(path.join(secretsDir, 'tls', 'server.crt')),
  };
}

function readIfThere(file) {
  try {
    return fs.readFileSync(file);
  } catch (err) {
    if (err.code === 'ENOENT') return null;
    throw err;
  }
}

// The signed packages of `version` under releasesDir/version, read afresh on each call so
// that `make releases` may rebuild them while the stack runs. Packages without a signature
// are left out.
export function findRelease(releasesDir, version) {
  const folder = path.join(releasesDir, version);
  const artifacts = [];
  for (const { kind, name, keys } of KINDS) {
    const file = path.join(folder, name(version));
    const signature = readIfThere(`${file}.minisig`);
    if (!signature || !fs.existsSync(file)) continue;
    artifacts.push({
      kind,
      keys,
      name: name(version),
      file,
      signature: signature.toString('base64'),
      publishedAt: fs.statSync(file).mtime.toISOString(),
    });
  }
  return artifacts;
}

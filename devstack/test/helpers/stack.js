import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { loadConfig, SECRETS_DIR } from '../../src/config.js';
import { startStack } from '../../src/stack.js';

// The whole stack on its fixed ports with a fresh database in a temporary folder.
export async function startTestStack(env = {}) {
  if (!fs.existsSync(path.join(SECRETS_DIR, 'tls', 'ca.crt'))) {
    throw new Error('devstack secrets are missing: run devstack/scripts/setup-secrets.sh first');
  }
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'devstack-test-'));
  const config = loadConfig({ DEVSTACK_DB: path.join(dir, 'devstack.sqlite'), ...env });
  const stack = await startStack(config);
  return {
    config,
    async close() {
      await stack.close();
      fs.rmSync(dir, { recursive: true, force: true });
    },
  };
}

export const caCertificate = () => fs.readFileSync(path.join(SECRETS_DIR, 'tls', 'ca.crt'));

export function decodeJwt(token) {
  return JSON.parse(Buffer.from(token.split('.')[1], 'base64url').toString('utf8'));
}

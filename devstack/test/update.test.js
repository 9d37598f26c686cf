import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import https from 'node:https';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { SECRETS_DIR } from '../src/config.js';
import { caCertificate, startTestStack } from './helpers/stack.js';

const ENDPOINT = 'https://localhost:5443/api/public/desktop/windows/updater.json';

// GET over https trusting only the local CA.
function get(url) {
  return new Promise((resolve, reject) => {
    https
      .get(url, { ca: caCertificate() }, (response) => {
        const chunks = [];
        response.on('data', (chunk) => chunks.push(chunk));
        response.on('end', () => resolve({ status: response.statusCode, body: Buffer.concat(chunks) }));
      })
      .on('error', reject);
  });
}

async function setMode(mode) {
  const response = await fetch(`http://127.0.0.1:5444/__devstack/update-mode?mode=${mode}`, { method: 'POST' });
  assert.equal(response.status, 200);
}

let stack;
before(async () => {
  stack = await startTestStack({ DEVSTACK_UPDATE_MODE: 'none' });
});
after(() => stack?.close());

describe('update endpoint', () => {
  test('answers each mode over https with a manifest whose signature verifies with minisign', async () => {
    const pubkey = fs.readFileSync(path.join(SECRETS_DIR, 'minisign', 'pubkey.txt'), 'utf8').trim();
    const work = fs.mkdtempSync(path.join(os.tmpdir(), 'devstack-update-'));
    try {
      assert.equal((await get(ENDPOINT)).status, 204, 'starts in the mode of DEVSTACK_UPDATE_MODE');
      for (const [mode, version] of [['same', '0.15.0'], ['newer', '0.16.0']]) {
        await setMode(mode);
        const answer = await get(ENDPOINT);
        assert.equal(answer.status, 200);
        const manifest = JSON.parse(answer.body);
        assert.equal(manifest.version, version);
        assert.ok(!Number.isNaN(Date.parse(manifest.pub_date)));
        const entry = manifest.platforms['windows-x86_64-nsis'];
        assert.deepEqual(manifest.platforms['linux-x86_64-appimage'], entry);
        assert.equal(entry.url, `https://localhost:5443/downloads/tovira-${version}.AppImage`);

        const artifact = await get(entry.url);
        assert.equal(artifact.status, 200);
        fs.writeFileSync(path.join(work, 'artifact'), artifact.body);
        fs.writeFileSync(path.join(work, 'artifact.minisig'), Buffer.from(entry.signature, 'base64'));
        execFileSync('minisign', ['-V', '-q', '-P', pubkey, '-m', path.join(work, 'artifact')]);
      }
      await setMode('none');
      assert.equal((await get(ENDPOINT)).status, 204);
    } finally {
      fs.rmSync(work, { recursive: true, force: true });
    }
  });

  test('rejects an unknown mode and serves nothing outside the artifacts', async () => {
    const bad = await fetch('http://127.0.0.1:5444/__devstack/update-mode?mode=later', { method: 'POST' });
    assert.equal(bad.status, 400);
    for (const url of [
      'https://localhost:5443/downloads/..%2Fminisign%2Ftovira-update.key',
      'https://localhost:5443/downloads/tovira-9.9.9.AppImage',
    ]) {
      assert.equal((await get(url)).status, 404, url);
    }
  });
});

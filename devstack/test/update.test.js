import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import https from 'node:https';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { SECRETS_DIR } from '../src/config.js';
import { caCertificate, startTestStack } from './helpers/stack.js';

const LINUX = 'https://localhost:5443/api/public/desktop/linux/updater.json';
const WINDOWS = 'https://localhost:5443/api/public/desktop/windows/updater.json';
const KEY = path.join(SECRETS_DIR, 'minisign', 'tovira-update.key');
const PUBKEY = fs.readFileSync(path.join(SECRETS_DIR, 'minisign', 'pubkey.txt'), 'utf8').trim();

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
  const response = await fetch(`http://127.0.0.1:5444/__devstack/update-mode?mode=${mode}`, {
    method: 'POST',
    headers: { 'x-devstack-admin': '1' },
  });
  assert.equal(response.status, 200);
}

// Whether minisign accepts `bytes` under the manifest entry's signature and the local key.
function verifies(work, bytes, signature) {
  const file = path.join(work, 'artifact');
  fs.writeFileSync(file, bytes);
  fs.writeFileSync(`${file}.minisig`, Buffer.from(signature, 'base64'));
  try {
    execFileSync('minisign', ['-V', '-q', '-P', PUBKEY, '-m', file], { stdio: 'ignore' });
    return true;
  } catch {
    return false;
  }
}

// A releases folder laid out as `make releases` lays it out, with small files signed by the
// local key in place of the packages (the real ones are exercised by the update journey).
function makeReleases(dir) {
  const names = (v) => [`tovira-desktop_${v}_amd64.deb`, `Tovira-${v}-x86_64.AppImage`];
  for (const version of ['0.15.0', '0.16.0']) {
    fs.mkdirSync(path.join(dir, version), { recursive: true });
    for (const name of names(version)) {
      const file = path.join(dir, version, name);
      fs.writeFileSync(file, `${name}\n`.repeat(64));
      execFileSync('minisign', ['-S', '-s', KEY, '-m', file, '-x', `${file}.minisig`], { stdio: 'ignore' });
    }
  }
  // Packaged but never signed: not served.
  fs.mkdirSync(path.join(dir, '9.9.9'));
  fs.writeFileSync(path.join(dir, '9.9.9', 'tovira-desktop_9.9.9_amd64.deb'), 'unsigned');
}

let stack;
let work;
let releases;
before(async () => {
  work = fs.mkdtempSync(path.join(os.tmpdir(), 'devstack-update-'));
  releases = path.join(work, 'releases');
  makeReleases(releases);
  // Relative, the way the README shows it (build/releases): downloads are served all the same.
  stack = await startTestStack({ DEVSTACK_UPDATE_MODE: 'none', DEVSTACK_RELEASES: path.relative(process.cwd(), releases) });
});
after(async () => {
  await stack?.close();
  fs.rmSync(work, { recursive: true, force: true });
});

describe('update endpoint', () => {
  test('offers each release under the platform key of its kind, signed with the local key', async () => {
    assert.equal((await get(LINUX)).status, 204, 'starts in the mode of DEVSTACK_UPDATE_MODE');
    for (const [mode, version] of [['same', '0.15.0'], ['newer', '0.16.0']]) {
      await setMode(mode);
      const answer = await get(LINUX);
      assert.equal(answer.status, 200);
      const manifest = JSON.parse(answer.body);
      assert.equal(manifest.version, version);
      assert.ok(!Number.isNaN(Date.parse(manifest.pub_date)));
      const { platforms } = manifest;
      assert.deepEqual(Object.keys(platforms).sort(), ['linux-x86_64', 'linux-x86_64-appimage', 'linux-x86_64-deb']);
      assert.equal(platforms['linux-x86_64-deb'].url, `https://localhost:5443/downloads/tovira-desktop_${version}_amd64.deb`);
      assert.equal(platforms['linux-x86_64-appimage'].url, `https://localhost:5443/downloads/Tovira-${version}-x86_64.AppImage`);
      assert.deepEqual(platforms['linux-x86_64'], platforms['linux-x86_64-appimage'], 'the bare key gets the AppImage');
      for (const entry of Object.values(platforms)) {
        const artifact = await get(entry.url);
        assert.equal(artifact.status, 200);
        assert.deepEqual(artifact.body, fs.readFileSync(path.join(releases, version, path.basename(entry.url))));
        assert.ok(verifies(work, artifact.body, entry.signature), entry.url);
      }
    }
  });

  test('tampered mode serves each package with one byte changed under its genuine signature', async () => {
    await setMode('tampered');
    const { platforms, version } = JSON.parse((await get(LINUX)).body);
    assert.equal(version, '0.16.0');
    for (const key of ['linux-x86_64-deb', 'linux-x86_64-appimage']) {
      const entry = platforms[key];
      const name = path.basename(entry.url);
      assert.equal(entry.url, `https://localhost:5443/downloads/tampered/${name}`);
      const genuine = fs.readFileSync(path.join(releases, '0.16.0', name));
      const served = (await get(entry.url)).body;
      assert.equal(served.length, genuine.length);
      assert.equal([...served].filter((byte, i) => byte !== genuine[i]).length, 1, 'exactly one byte differs');
      assert.ok(verifies(work, genuine, entry.signature), 'the signature is the real one');
      assert.ok(!verifies(work, served, entry.signature), 'and it does not cover what is served');
    }
  });

  test('answers 204 where it has nothing to offer', async () => {
    await setMode('newer');
    assert.equal((await get(WINDOWS)).status, 204, 'no Windows packages are built here');
    fs.renameSync(path.join(releases, '0.16.0'), path.join(releases, 'gone'));
    try {
      assert.equal((await get(LINUX)).status, 204, 'a release that was not built');
    } finally {
      fs.renameSync(path.join(releases, 'gone'), path.join(releases, '0.16.0'));
    }
    assert.equal((await get(LINUX)).status, 200, 'releases are read afresh: a rebuilt one is served');
    await setMode('none');
    assert.equal((await get(LINUX)).status, 204);
  });

  test('rejects an unknown mode and serves nothing outside the signed packages', async () => {
    const bad = await fetch('http://127.0.0.1:5444/__devstack/update-mode?mode=later', {
      method: 'POST',
      headers: { 'x-devstack-admin': '1' },
    });
    assert.equal(bad.status, 400);
    for (const url of [
      'https://localhost:5443/downloads/..%2F..%2Fdevstack.sqlite',
      'https://localhost:5443/downloads/tampered/..%2F0.16.0%2Ftovira-desktop_0.16.0_amd64.deb',
      'https://localhost:5443/downloads/tovira-desktop_9.9.9_amd64.deb',
      'https://localhost:5443/downloads/tovira-desktop_0.16.0_amd64.deb.minisig',
    ]) {
      assert.equal((await get(url)).status, 404, url);
    }
  });
});

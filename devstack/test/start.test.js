import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import { test } from 'node:test';
import { fileURLToPath } from 'node:url';

const MAIN = fileURLToPath(new URL('../src/main.js', import.meta.url));

// Runs the stack's entry point; onReady gets the child once it says it is ready.
function run(env, onReady = () => {}, cwd = undefined) {
  return new Promise((resolve) => {
    const child = spawn(process.execPath, [MAIN], {
      cwd, env: { ...process.env, ...env }, stdio: ['ignore', 'pipe', 'pipe'],
    });
    let stdout = '';
    let stderr = '';
    let ready = false;
    child.stdout.on('data', (chunk) => {
      stdout += chunk;
      if (!ready && stdout.includes('devstack: ready')) {
        ready = true;
        onReady(child);
      }
    });
    child.stderr.on('data', (chunk) => (stderr += chunk));
    child.on('exit', (code, signal) => resolve({ code, signal, stdout, stderr }));
  });
}

test('a taken port stops the start with one line and exit code 1', async () => {
  const blocker = net.createServer();
  await new Promise((resolve) => blocker.listen(5000, '127.0.0.1', resolve));
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'devstack-start-'));
  try {
    const { code, stderr } = await run({ DEVSTACK_DB: path.join(dir, 'db.sqlite') });
    assert.equal(code, 1);
    assert.equal(stderr, 'devstack: port 5000 is already in use (workspace API)\n');
  } finally {
    blocker.close();
    fs.rmSync(dir, { recursive: true, force: true });
  }
});

test('a bad setting stops the start with one line and exit code 1', async () => {
  const { code, stderr } = await run({ DEVSTACK_ACCESS_TOKEN_TTL: 'soon' });
  assert.equal(code, 1);
  assert.match(stderr, /^devstack: DEVSTACK_ACCESS_TOKEN_TTL must be .*\n$/);
});

test('SIGTERM stops a running stack cleanly', async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'devstack-start-'));
  try {
    let answered;
    const { code, stderr } = await run({ DEVSTACK_DB: path.join(dir, 'db.sqlite') }, async (child) => {
      answered = (await fetch('http://localhost:5000/api/health')).status;
      child.kill('SIGTERM');
    });
    assert.equal(answered, 200);
    assert.equal(code, 0);
    assert.equal(stderr, '');
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
});

test('relative paths in the settings are taken from the folder the stack starts in', async () => {
  const dir = fs.realpathSync(fs.mkdtempSync(path.join(os.tmpdir(), 'devstack-start-')));
  try {
    const env = { DEVSTACK_DB: path.join('data', 'devstack.sqlite'), DEVSTACK_RELEASES: 'releases' };
    const { code, stdout } = await run(env, async (child) => {
      await fetch('http://localhost:5000/api/health');
      child.kill('SIGTERM');
    }, dir);
    assert.equal(code, 0);
    const shown = (what) => stdout.match(new RegExp(`^devstack: ${what} +(\\S+)`, 'm'))?.[1];
    assert.equal(shown('releases'), path.join(dir, 'releases'));
    assert.equal(shown('database'), path.join(dir, 'data', 'devstack.sqlite'));
    assert.ok(fs.existsSync(path.join(dir, 'data', 'devstack.sqlite')));
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
});

// Signing keys, cookie keys, sessions and refresh tokens live in the database.
test('the database and its folder are the user\'s alone', async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'devstack-start-'));
  const mode = (file) => (fs.statSync(file).mode & 0o777).toString(8);
  try {
    const existing = path.join(dir, 'old', 'devstack.sqlite');
    fs.mkdirSync(path.dirname(existing));
    fs.writeFileSync(existing, '', { mode: 0o644 });
    fs.chmodSync(existing, 0o644);
    for (const db of [path.join(dir, 'new', 'data', 'devstack.sqlite'), existing]) {
      let modes;
      const { code } = await run({ DEVSTACK_DB: db }, async (child) => {
        await fetch('http://localhost:5000/api/health');
        const files = ['', '-wal', '-shm'].map((suffix) => `${db}${suffix}`).filter((file) => fs.existsSync(file));
        modes = Object.fromEntries(files.map((file) => [path.basename(file), mode(file)]));
        child.kill('SIGTERM');
      });
      assert.equal(code, 0);
      const name = path.basename(db);
      assert.deepEqual(modes, { [name]: '600', [`${name}-wal`]: '600', [`${name}-shm`]: '600' }, db);
    }
    assert.equal(mode(path.join(dir, 'new', 'data')), '700', 'a folder the stack makes');
    assert.equal(mode(path.join(dir, 'new')), '700');
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
});

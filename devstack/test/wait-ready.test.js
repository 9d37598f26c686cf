import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import http from 'node:http';
import net from 'node:net';
import { describe, test } from 'node:test';
import { fileURLToPath } from 'node:url';
import { startTestStack } from './helpers/stack.js';

const WAIT_READY = fileURLToPath(new URL('../scripts/wait-ready.js', import.meta.url));

// Runs wait-ready.js; { code, stderr }. A run that never ends is stopped after a generous
// minute, so a hang shows as a failure instead of a suite that never finishes.
function waitReady(...args) {
  return new Promise((resolve) => {
    const child = spawn(process.execPath, [WAIT_READY, ...args], { stdio: ['ignore', 'ignore', 'pipe'] });
    const watchdog = setTimeout(() => child.kill('SIGKILL'), 60_000);
    let stderr = '';
    child.stderr.on('data', (chunk) => (stderr += chunk));
    child.on('exit', (code) => {
      clearTimeout(watchdog);
      resolve({ code, stderr });
    });
  });
}

// Listens on a part's port: 'answers' with 200 to everything, 'silent' accepts and never answers.
async function fakePart(port, behaviour) {
  const sockets = new Set();
  const server =
    behaviour === 'answers' ? http.createServer((_req, res) => res.end('{}')) : net.createServer(() => {});
  server.on('connection', (socket) => {
    sockets.add(socket);
    socket.on('close', () => sockets.delete(socket));
  });
  await new Promise((resolve) => server.listen(port, '127.0.0.1', resolve));
  return () =>
    new Promise((resolve) => {
      for (const socket of sockets) socket.destroy();
      server.close(resolve);
    });
}

describe('wait-ready', () => {
  test('exits 0 once every part of a running stack answers', async () => {
    const stack = await startTestStack();
    try {
      assert.deepEqual(await waitReady('10'), { code: 0, stderr: '' });
    } finally {
      await stack.close();
    }
  });

  test('refuses a SECONDS that is not a positive number', async () => {
    for (const bad of ['abc', '0', '-5', '', 'Infinity']) {
      const { code, stderr } = await waitReady(bad);
      assert.equal(code, 2, `"${bad}"`);
      assert.match(stderr, /^devstack: wait-ready: SECONDS must be a positive number, got ".*"\n$/, `"${bad}"`);
    }
  });

  // A port that takes the connection but never answers: a stopped or blocked stack.
  test('gives up on a part that accepts but never answers', async () => {
    const cases = [
      ['identity provider', [[5010, 'silent']]],
      ['update endpoint', [[5010, 'answers'], [5000, 'answers'], [5443, 'silent']]],
    ];
    for (const [part, fakes] of cases) {
      const stops = await Promise.all(fakes.map(([port, behaviour]) => fakePart(port, behaviour)));
      try {
        const { code, stderr } = await waitReady('2');
        assert.equal(code, 1, part);
        assert.equal(stderr, `devstack: the ${part} did not answer within 2 s\n`);
      } finally {
        await Promise.all(stops.map((stop) => stop()));
      }
    }
  });
});

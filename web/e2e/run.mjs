#!/usr/bin/env node
// Runs the browser tests: builds the client when needed, starts the local stack and a
// static server for dist/, runs every test file with node's test runner, then stops both.
import { spawn, spawnSync } from 'node:child_process';
import { existsSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { startStack } from './lib/stack.mjs';
import { startStaticServer } from './lib/static-server.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const web = resolve(here, '..');
const dist = resolve(web, '../dist');
const PORT = Number(process.env.TOVIRA_E2E_PORT ?? 4180);

if (!existsSync(join(dist, 'index.html'))) {
  const build = spawnSync('npm', ['run', 'build'], { cwd: web, stdio: 'inherit' });
  if (build.status !== 0) process.exit(build.status ?? 1);
}

const stopStack = await startStack(resolve(web, '../devstack'));
const server = await startStaticServer(dist, PORT);
let status = 1;
try {
  const tests = join(here, 'tests');
  // Not spawnSync: the static server lives in this process and must keep answering.
  // Extra arguments go to the test runner, e.g. --test-name-pattern=update.
  const run = spawn(
    process.execPath,
    ['--test', '--test-concurrency=1', ...process.argv.slice(2), tests],
    {
      stdio: 'inherit',
      env: { ...process.env, TOVIRA_E2E_BASE_URL: `http://127.0.0.1:${PORT}` },
    },
  );
  status = await new Promise((resolve) => run.once('exit', (code) => resolve(code ?? 1)));
} finally {
  server.close();
  await stopStack();
}
process.exit(status);

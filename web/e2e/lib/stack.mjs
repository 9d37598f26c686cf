// Starts the local stack (identity provider and workspace API) for the browser tests.
import { spawn } from 'node:child_process';
import { mkdtempSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

export const API_ORIGIN = 'http://localhost:5000';
export const ISSUER = 'http://127.0.0.1:5010';
/** The stack's admin switches take a POST only with this header (a web page cannot send it). */
export const ADMIN_HEADERS = { 'x-devstack-admin': '1' };

async function answers(url) {
  try {
    await fetch(url);
    return true;
  } catch {
    return false;
  }
}

async function waitFor(urls, child, timeoutMs) {
  const deadline = Date.now() + timeoutMs;
  while (Date.now() < deadline) {
    if (child && child.exitCode !== null)
      throw new Error(`the local stack exited with ${child.exitCode}`);
    const ready = await Promise.all(urls.map(answers));
    if (ready.every(Boolean)) return;
    await new Promise((resolve) => setTimeout(resolve, 250));
  }
  throw new Error(`the local stack did not answer within ${timeoutMs / 1000} s`);
}

const READY_URLS = [`${API_ORIGIN}/api/workspaces`, `${ISSUER}/.well-known/openid-configuration`];

/** Starts the stack with a throwaway database; gives an operation that stops it. */
export async function startStack(devstackDir) {
  if ((await Promise.all(READY_URLS.map(answers))).some(Boolean)) {
    throw new Error('ports 5000/5010 are already in use; stop the running local stack first');
  }
  const database = join(mkdtempSync(join(tmpdir(), 'tovira-web-e2e-')), 'devstack.sqlite');
  const child = spawn('npm', ['--prefix', devstackDir, 'start'], {
    env: { ...process.env, DEVSTACK_DB: database },
    stdio: ['ignore', 'pipe', 'pipe'],
    detached: true,
  });
  let output = '';
  child.stdout.on('data', (chunk) => (output += chunk));
  child.stderr.on('data', (chunk) => (output += chunk));
  const stop = () =>
    new Promise((resolve) => {
      if (child.exitCode !== null) return resolve();
      child.once('exit', resolve);
      process.kill(-child.pid, 'SIGTERM');
    });
  try {
    await waitFor(READY_URLS, child, 60_000);
  } catch (error) {
    await stop();
    throw new Error(`${error.message}\n${output}`);
  }
  return stop;
}

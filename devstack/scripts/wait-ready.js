#!/usr/bin/env node
// Waits until every part of a running stack answers: node devstack/scripts/wait-ready.js [SECONDS]
// Exits 0 when ready, 1 with one line naming what did not answer in time (default 60 s), 2 when
// SECONDS is not a positive number.
import fs from 'node:fs';
import https from 'node:https';
import path from 'node:path';
import { ISSUER, PORTS, SECRETS_DIR } from '../src/config.js';

// One check waits at most this long, and never past the deadline: a port that accepts and
// never answers (a stopped or blocked stack) must not hold the wait forever.
const CHECK_MS = 5000;
const MIN_CHECK_MS = 250;
const PAUSE_MS = 250;

const given = process.argv[2];
const seconds = given === undefined ? 60 : Number(given);
if (given?.trim() === '' || !Number.isFinite(seconds) || seconds <= 0) {
  console.error(`devstack: wait-ready: SECONDS must be a positive number, got "${given}"`);
  process.exit(2);
}
const ca = fs.readFileSync(path.join(SECRETS_DIR, 'tls', 'ca.crt'));

function httpsOk(url, timeoutMs) {
  return new Promise((resolve) => {
    const request = https.get(url, { ca }, (response) => {
      clearTimeout(timer);
      response.resume();
      resolve(response.statusCode === 200);
    });
    const timer = setTimeout(() => request.destroy(), timeoutMs);
    request.on('error', () => {
      clearTimeout(timer);
      resolve(false);
    });
  });
}

async function httpOk(url, timeoutMs) {
  try {
    const response = await fetch(url, { signal: AbortSignal.timeout(timeoutMs) });
    await response.body?.cancel();
    return response.ok;
  } catch {
    return false;
  }
}

const parts = [
  ['identity provider', (ms) => httpOk(`${ISSUER}/.well-known/openid-configuration`, ms)],
  ['workspace API', (ms) => httpOk(`http://localhost:${PORTS.api}/api/health`, ms)],
  ['update endpoint', (ms) => httpsOk(`https://localhost:${PORTS.update}/__devstack/health`, ms)],
  ['update admin', (ms) => httpOk(`http://127.0.0.1:${PORTS.updateAdmin}/__devstack/health`, ms)],
];

const deadline = Date.now() + seconds * 1000;
const remaining = () => deadline - Date.now();
for (const [name, check] of parts) {
  while (!(await check(Math.min(CHECK_MS, Math.max(MIN_CHECK_MS, remaining()))))) {
    if (remaining() <= 0) {
      console.error(`devstack: the ${name} did not answer within ${seconds} s`);
      process.exit(1);
    }
    await new Promise((resolve) => setTimeout(resolve, Math.min(PAUSE_MS, remaining())));
  }
}
process.exit(0);

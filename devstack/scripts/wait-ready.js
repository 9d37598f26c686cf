#!/usr/bin/env node
// Waits until every part of a running stack answers: node devstack/scripts/wait-ready.js [SECONDS]
// Exits 0 when ready, 1 with one line naming what did not answer in time (default 60 s).
import fs from 'node:fs';
import https from 'node:https';
import path from 'node:path';
import { ISSUER, PORTS, SECRETS_DIR } from '../src/config.js';

const seconds = Number(process.argv[2] ?? 60);
const ca = fs.readFileSync(path.join(SECRETS_DIR, 'tls', 'ca.crt'));

function httpsOk(url) {
  return new Promise((resolve) => {
    https
      .get(url, { ca }, (response) => {
        response.resume();
        resolve(response.statusCode === 200);
      })
      .on('error', () => resolve(false));
  });
}

async function httpOk(url) {
  try {
    return (await fetch(url)).ok;
  } catch {
    return false;
  }
}

const parts = [
  ['identity provider', () => httpOk(`${ISSUER}/.well-known/openid-configuration`)],
  ['workspace API', () => httpOk(`http://localhost:${PORTS.api}/api/health`)],
  ['update endpoint', () => httpsOk(`https://localhost:${PORTS.update}/__devstack/health`)],
  ['update admin', () => httpOk(`http://127.0.0.1:${PORTS.updateAdmin}/__devstack/health`)],
];

const deadline = Date.now() + seconds * 1000;
for (const [name, check] of parts) {
  while (!(await check())) {
    if (Date.now() > deadline) {
      console.error(`devstack: the ${name} did not answer within ${seconds} s`);
      process.exit(1);
    }
    await new Promise((resolve) => setTimeout(resolve, 250));
  }
}

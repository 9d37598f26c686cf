import http from 'node:http';
import https from 'node:https';
import express from 'express';
import { HOST, PORTS } from './config.js';
import { openDatabase } from './db/open.js';
import { createIdentityApp } from './idp/app.js';
import { createApiApp } from './api/app.js';
import { apiSwitchRoutes } from './api/switch.js';
import { createUpdateApps } from './update/app.js';
import { loadTls } from './update/release.js';
import { closeServer, listen } from './listen.js';

// Starts the identity provider, the workspace API and the update endpoint.
// Resolves to { close() } once every port listens; rejects (with nothing left open) otherwise.
export async function startStack(config) {
  const tls = loadTls(config.secretsDir);
  const db = openDatabase(config.dbPath);
  const servers = [];
  try {
    const identity = await createIdentityApp({ db, accessTokenTtl: config.accessTokenTtl });
    const update = createUpdateApps({ releasesDir: config.releasesDir, mode: config.updateMode });
    const api = http.createServer(createApiApp({ db }));
    const admin = express();
    admin.disable('x-powered-by');
    admin.use(apiSwitchRoutes({ server: api, host: HOST, port: PORTS.api }));
    admin.use(update.admin);
    const plan = [
      [http.createServer(identity), PORTS.provider, 'identity provider'],
      [api, PORTS.api, 'workspace API'],
      [https.createServer({ key: tls.key, cert: tls.cert }, update.public), PORTS.update, 'update endpoint'],
      [http.createServer(admin), PORTS.updateAdmin, 'update admin'],
    ];
    for (const [server, port, what] of plan) {
      servers.push(server);
      await listen(server, { host: HOST, port, what });
    }
  } catch (err) {
    await Promise.all(servers.map(closeServer));
    db.close();
    throw err;
  }
  return {
    async close() {
      await Promise.all(servers.map(closeServer));
      db.close();
    },
  };
}

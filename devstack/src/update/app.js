import express from 'express';
import { requireAdminHeader } from '../admin-header.js';
import { UPDATE_MODES } from '../config.js';
import fs from 'node:fs';
import { artifactNamed, manifestFor } from './manifest.js';

// The https update endpoint and its plain-http admin side, sharing one mode. Releases are
// read from releasesDir (see release.js).
export function createUpdateApps({ releasesDir, mode: initialMode }) {
  let mode = initialMode;

  const modeRoutes = express.Router();
  modeRoutes.get('/__devstack/update-mode', (_req, res) => res.json({ mode }));
  modeRoutes.post('/__devstack/update-mode', requireAdminHeader, (req, res) => {
    const wanted = req.query.mode;
    if (typeof wanted !== 'string' || !UPDATE_MODES.includes(wanted)) {
      res.status(400).json({ error: `mode must be one of ${UPDATE_MODES.join(', ')}` });
      return;
    }
    mode = wanted;
    res.json({ mode });
  });
  modeRoutes.get('/__devstack/health', (_req, res) => res.json({ status: 'ok' }));

  const publicApp = express();
  publicApp.disable('x-powered-by');
  publicApp.get('/api/public/desktop/:target/updater.json', (req, res) => {
    if (!/^[a-z0-9_-]{1,32}$/.test(req.params.target)) {
      res.status(404).json({ error: 'unknown target' });
      return;
    }
    const manifest = manifestFor(mode, req.params.target, releasesDir);
    res.set('Cache-Control', 'no-store');
    if (!manifest) res.status(204).end();
    else res.json(manifest);
  });
  publicApp.get('/downloads/:name', (req, res) => {
    const artifact = artifactNamed(req.params.name, releasesDir);
    if (!artifact) {
      res.status(404).type('text').send('not found');
      return;
    }
    res.type('application/octet-stream').sendFile(artifact.file, { cacheControl: false, dotfiles: 'allow' }, (err) => {
      if (err && !res.headersSent) res.status(500).type('text').send('could not read the artifact');
    });
  });
  // The same package with one byte changed, under its genuine signature: what a client that
  // checks signatures must refuse.
  publicApp.get('/downloads/tampered/:name', (req, res) => {
    const artifact = artifactNamed(req.params.name, releasesDir);
    if (!artifact) {
      res.status(404).type('text').send('not found');
      return;
    }
    const bytes = fs.readFileSync(artifact.file);
    bytes[bytes.length >> 1] ^= 0x01;
    res.type('application/octet-stream').send(bytes);
  });
  publicApp.use(modeRoutes);
  publicApp.use((_req, res) => res.status(404).type('text').send('not found'));

  const admin = express();
  admin.disable('x-powered-by');
  admin.use(modeRoutes);
  admin.use((_req, res) => res.status(404).type('text').send('not found'));

  return { public: publicApp, admin };
}

import express from 'express';
import { requireAdminHeader } from '../admin-header.js';
import { closeServer, listen } from '../listen.js';

// Stops and starts the workspace API's listener, so that tests can watch a client
// meet an API that has gone away (connections refused) and then comes back.
export function apiSwitchRoutes({ server, host, port }) {
  const router = express.Router();
  let change = Promise.resolve();
  const state = () => (server.listening ? 'up' : 'down');

  router.get('/__devstack/workspace-api', (_req, res) => res.json({ state: state() }));
  router.post('/__devstack/workspace-api', requireAdminHeader, async (req, res) => {
    const wanted = req.query.state;
    if (wanted !== 'up' && wanted !== 'down') {
      res.status(400).json({ error: 'state must be up or down' });
      return;
    }
    const apply = () => {
      if (wanted === 'down') return closeServer(server);
      return server.listening ? undefined : listen(server, { host, port, what: 'workspace API' });
    };
    change = change.catch(() => {}).then(apply);
    try {
      await change;
      res.json({ state: state() });
    } catch (err) {
      res.status(500).json({ error: err.message });
    }
  });
  return router;
}

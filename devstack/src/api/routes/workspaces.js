import express from 'express';
import { notFound } from '../errors.js';

export function workspaceRoutes(store) {
  const router = express.Router();

  router.get('/workspaces', (req, res) => {
    res.json({ workspaces: store.workspacesOf(req.userId) });
  });

  // Workspaces the caller is not an active member of do not exist for them.
  router.use('/workspaces/:workspaceId', (req, _res, next) => {
    const role = store.roleIn(req.params.workspaceId, req.userId);
    if (!role) throw notFound('Workspace not found.');
    req.workspaceId = req.params.workspaceId;
    req.role = role;
    next();
  });

  router.get('/workspaces/:workspaceId/members', (req, res) => {
    res.json({ members: store.membersOf(req.workspaceId) });
  });

  return router;
}

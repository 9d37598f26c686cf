import { randomBytes } from 'node:crypto';
import express from 'express';
import { forbidden } from '../errors.js';
import { collaborationTicketBody, parse } from '../schemas.js';
import { pageContent } from '../shapes.js';

const TICKET_SECONDS = 60;

// A short-lived ticket with which a real-time connection to /collaboration says hello; the
// connection itself carries no bearer token. (The local stack serves no such connection.)
export function collaborationRoutes(store) {
  const router = express.Router();

  router.post('/workspaces/:workspaceId/documents/:documentId/collaboration-ticket', (req, res) => {
    const { mode, includePageState } = parse(collaborationTicketBody, req.body);
    if (mode === 'edit' && req.role === 'viewer') throw forbidden('Viewers cannot edit this document.');
    const content = includePageState && req.document.kind === 'page' ? store.pageContent(req.document.id) : null;
    res.status(201).json({
      ticket: randomBytes(24).toString('base64url'),
      mode,
      expiresAt: new Date(Date.now() + TICKET_SECONDS * 1000).toISOString(),
      pageState: content ? pageContent(content, req.document) : null,
    });
  });

  return router;
}

import express from 'express';
import { forbidden, invalidInput, notFound } from '../errors.js';
import { newDocumentBody, parse } from '../schemas.js';
import { documentMetadata } from '../shapes.js';

export function documentRoutes(store) {
  const router = express.Router();

  router.get('/workspaces/:workspaceId/documents', (req, res) => {
    const documents = store.documentsOf(req.workspaceId, req.userId).map((row) => documentMetadata(row, req.role));
    res.json({ documents });
  });

  router.post('/workspaces/:workspaceId/documents', (req, res) => {
    if (req.role === 'viewer') throw forbidden('Viewers cannot create documents.');
    const body = parse(newDocumentBody, req.body);
    if (body.parentId !== null) {
      const parent = store.document(req.workspaceId, body.parentId, req.userId);
      if (!parent || parent.deleted_at) throw invalidInput('parentId: no such document in this workspace.');
    }
    const row = store.createDocument({ workspaceId: req.workspaceId, userId: req.userId, ...body });
    res.status(201).json(documentMetadata(row, req.role));
  });

  // The document of the path, or 404 when it is missing, in the trash or not the caller's to see.
  router.use('/workspaces/:workspaceId/documents/:documentId', (req, _res, next) => {
    const document = store.document(req.workspaceId, req.params.documentId, req.userId);
    if (!document || document.deleted_at) throw notFound('Document not found.');
    req.document = document;
    next();
  });

  return router;
}

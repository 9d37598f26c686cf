import express from 'express';
import { forbidden, invalidInput, notFound, pageContentConflict } from '../errors.js';
import { pageContentBody, parse } from '../schemas.js';
import { pageContent } from '../shapes.js';

const PATH = '/workspaces/:workspaceId/documents/:documentId/page-content';

export function pageContentRoutes(store) {
  const router = express.Router();

  function contentOf(document) {
    const content = document.kind === 'page' ? store.pageContent(document.id) : undefined;
    if (!content) throw notFound('This document has no page content.');
    return content;
  }

  router.get(PATH, (req, res) => {
    res.json(pageContent(contentOf(req.document), req.document));
  });

  router.put(PATH, (req, res) => {
    const { document } = req;
    const current = contentOf(document);
    if (req.role === 'viewer') throw forbidden('Viewers cannot edit this page.');
    const { baseRevision, payload } = parse(pageContentBody, req.body);
    if (payload.documentId !== document.id) throw invalidInput('payload.documentId does not match the path.');
    if (payload.schemaVersion !== document.content_schema_version) {
      throw invalidInput(`payload.schemaVersion must be ${document.content_schema_version}.`);
    }
    if (payload.generation !== document.generation || baseRevision !== current.revision) {
      throw pageContentConflict(`The page is at revision ${current.revision}; reload it before saving.`);
    }
    const saved = store.savePageContent({
      documentId: document.id, baseRevision, html: payload.html, json: payload.json, userId: req.userId,
    });
    if (!saved) throw pageContentConflict('The page was saved by someone else meanwhile; reload it before saving.');
    res.json(pageContent(saved, document));
  });

  return router;
}

import express from 'express';
import { parse, searchQuery } from '../schemas.js';
import { searchDocuments } from '../search.js';
import { documentMetadata } from '../shapes.js';

export function searchRoutes(store) {
  const router = express.Router();

  router.get('/workspaces/:workspaceId/search', (req, res) => {
    const query = parse(searchQuery, req.query, 'query');
    const { page, hasMore, truncated } = searchDocuments(store.documentsOf(req.workspaceId, req.userId), query);
    const body = {
      query: query.q,
      results: page.map(({ row, match, snippet }) => ({ document: documentMetadata(row, req.role), match, snippet })),
      hasMore,
    };
    if (truncated) body.truncated = true;
    res.json(body);
  });

  return router;
}

import express from 'express';
import { authenticate } from './auth.js';
import { cors, errorHandler, requestId, unknownRoute } from './http.js';
import { accountRoutes } from './routes/account.js';
import { collaborationRoutes } from './routes/collaboration.js';
import { documentRoutes } from './routes/documents.js';
import { pageContentRoutes } from './routes/page-content.js';
import { searchRoutes } from './routes/search.js';
import { workspaceRoutes } from './routes/workspaces.js';
import { workspaceStore } from './store.js';

// The workspace API under /api.
export function createApiApp({ db }) {
  const store = workspaceStore(db);
  const api = express.Router();
  api.get('/health', (_req, res) => res.json({ status: 'ok' }));
  api.use(authenticate());
  api.use(express.json({ limit: '2mb', strict: false }));
  api.use(accountRoutes(store));
  api.use(workspaceRoutes(store));
  api.use(documentRoutes(store));
  api.use(pageContentRoutes(store));
  api.use(collaborationRoutes(store));
  api.use(searchRoutes(store));

  const app = express();
  app.disable('x-powered-by');
  app.set('etag', false);
  app.set('query parser', 'simple');
  app.use(requestId, cors);
  app.use('/api', api);
  app.use(unknownRoute);
  app.use(errorHandler);
  return app;
}

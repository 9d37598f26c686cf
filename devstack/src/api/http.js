import { randomUUID } from 'node:crypto';
import { ApiError, invalidInput, notFound } from './errors.js';

export function requestId(req, res, next) {
  req.id = randomUUID();
  res.set('x-request-id', req.id);
  next();
}

// Pages of any origin may call the API: it takes bearer tokens only, never cookies.
export function cors(req, res, next) {
  const origin = req.get('origin');
  if (origin) {
    res.set('Access-Control-Allow-Origin', origin);
    res.vary('Origin');
    res.set('Access-Control-Expose-Headers', 'x-request-id');
  }
  if (req.method === 'OPTIONS') {
    res.set('Access-Control-Allow-Methods', 'GET, POST, PUT, PATCH, DELETE, OPTIONS');
    res.set('Access-Control-Allow-Headers', 'Authorization, Content-Type');
    res.set('Access-Control-Max-Age', '600');
    res.status(204).end();
    return;
  }
  next();
}

export function sendError(req, res, error) {
  const body = { code: error.code, message: error.message, requestId: req.id };
  if (error.details) body.details = error.details;
  if (error.status === 401) res.set('WWW-Authenticate', 'Bearer realm="tovira-api"');
  res.status(error.status).set('Cache-Control', 'no-store').json({ error: body });
}

export function unknownRoute(req, res) {
  sendError(req, res, notFound('No such endpoint.'));
}

function fromBodyParser(err) {
  if (err?.type === 'entity.parse.failed') return invalidInput('The request body is not valid JSON.');
  if (err?.type === 'entity.too.large') return new ApiError(413, 'PAYLOAD_TOO_LARGE', 'The request body is too large.');
  if (err?.type === 'encoding.unsupported' || err?.type === 'charset.unsupported') {
    return invalidInput('The request body encoding is not supported.');
  }
  // Malformed paths and similar client mistakes caught by the framework itself.
  if (err instanceof URIError || (err?.status >= 400 && err?.status < 500)) return invalidInput('The request is malformed.');
  return undefined;
}

// Last handler: every failure leaves as the error body, never as a stack trace.
export function errorHandler(err, req, res, _next) {
  const known = err instanceof ApiError ? err : fromBodyParser(err);
  if (known) {
    sendError(req, res, known);
    return;
  }
  console.error(`devstack: API request ${req.id} failed: ${err?.stack ?? err}`);
  sendError(req, res, new ApiError(500, 'INTERNAL', 'An internal error occurred.'));
}

import { z } from 'zod';
import { invalidInput } from './errors.js';

const MAX_SAFE = Number.MAX_SAFE_INTEGER;
const id = z.string().min(1).max(200);
const isoInstant = z
  .string()
  .regex(/^\d{4}-\d{2}-\d{2}(T\d{2}:\d{2}(:\d{2}(\.\d+)?)?(Z|[+-]\d{2}:\d{2}))?$/, 'Expected an ISO 8601 timestamp')
  .refine((value) => !Number.isNaN(Date.parse(value)), 'Expected an ISO 8601 timestamp');

export const newDocumentBody = z.strictObject({
  title: z.string().max(500),
  kind: z.enum(['page', 'board', 'collection']),
  parentId: id.nullable(),
  visibility: z.enum(['restricted', 'workspace']),
});

export const pageContentBody = z.strictObject({
  baseRevision: z.number().int().min(0).max(MAX_SAFE),
  payload: z.strictObject({
    format: z.literal('tovira.page.html'),
    formatVersion: z.literal(1),
    documentId: id,
    generation: z.number().int().min(1).max(MAX_SAFE),
    schemaVersion: z.number().int().min(1).max(MAX_SAFE),
    html: z.string().max(1_000_000),
    json: z.looseObject({ type: z.literal('doc'), content: z.array(z.unknown()).optional() }).nullable(),
  }),
});

export const searchQuery = z.object({
  q: z.string().trim().min(1, 'The query must not be empty').max(200),
  kind: z.enum(['page', 'board', 'collection']).optional(),
  authorId: id.optional(),
  updatedAfter: isoInstant.optional(),
  offset: z
    .string()
    .regex(/^\d{1,6}$/, 'Expected a whole number')
    .transform(Number)
    .optional(),
});

export const collaborationTicketBody = z.strictObject({
  mode: z.enum(['view', 'edit']),
  includePageState: z.boolean(),
});

export const preferencesBody = z.strictObject({
  locale: z.enum(['pt-BR', 'en', 'es']).nullable(),
});

function describe(issue) {
  const where = issue.path.length ? issue.path.join('.') : 'body';
  return `${where}: ${issue.message}`;
}

// The parsed value, or a 400 INVALID_INPUT naming the first problem.
export function parse(schema, value, what = 'request body') {
  const result = schema.safeParse(value);
  if (result.success) return result.data;
  const details = result.error.issues.slice(0, 10).map((issue) => ({ path: issue.path.join('.'), message: issue.message }));
  throw invalidInput(`Invalid ${what}: ${describe(result.error.issues[0])}`, details);
}

import * as z from 'zod/mini';
import { ContractError } from './errors';

// The host's content policy forbids eval; without this zod would probe for it on every page.
z.config({ jitless: true });

export const PAGE_CONTENT_FORMAT = 'tovira.page.html';

const nonEmpty = z.string().check(z.minLength(1));
const maybe = <T extends z.ZodMiniType>(schema: T) => z.optional(z.nullable(schema));

export const workspaceSchema = z.object({
  id: nonEmpty,
  name: z.string(),
  role: z.enum(['owner', 'editor', 'viewer']),
});
export type Workspace = z.infer<typeof workspaceSchema>;
export const workspaceListSchema = z.object({ workspaces: z.array(workspaceSchema) });

export const documentSchema = z.object({
  id: nonEmpty,
  title: z.nullable(z.string()),
  kind: z.enum(['page', 'board', 'collection']),
  parentId: maybe(z.string()),
  deletedAt: maybe(z.string()),
  permission: maybe(z.enum(['view', 'edit'])),
  icon: maybe(z.string()),
  generation: z.optional(z.int()),
  contentSchemaVersion: z.optional(z.int()),
  updatedAt: z.optional(z.string()),
});
export type DocumentMeta = z.infer<typeof documentSchema>;
export const documentListSchema = z.object({ documents: z.array(documentSchema) });

export const pageContentSchema = z.object({
  documentId: z.string(),
  generation: z.int(),
  engine: z.string(),
  schemaVersion: z.int(),
  revision: z.int().check(z.nonnegative()),
  html: z.string(),
  json: z.nullable(z.unknown()),
  checksum: z.nullable(z.string()),
  byteSize: z.number(),
  updatedAt: z.string(),
  updatedBy: z.nullable(z.string()),
});
export type PageContent = z.infer<typeof pageContentSchema>;

const positive = z.int().check(z.positive());

/** A page content save: the edit's base revision and the new content in the page format. */
export const pageContentSaveSchema = z.strictObject({
  baseRevision: z.int().check(z.nonnegative()),
  payload: z.strictObject({
    format: z.literal(PAGE_CONTENT_FORMAT),
    formatVersion: z.literal(1),
    documentId: nonEmpty,
    generation: positive,
    schemaVersion: positive,
    html: z.string(),
    json: z.object({ type: z.literal('doc'), content: z.array(z.unknown()) }),
  }),
});
export type PageContentSave = z.infer<typeof pageContentSaveSchema>;

export const memberSchema = z.object({
  userId: z.string(),
  name: maybe(z.string()),
  displayName: maybe(z.string()),
  email: maybe(z.string()),
  role: z.optional(z.string()),
  status: z.optional(z.string()),
});
export type Member = z.infer<typeof memberSchema>;
export const memberListSchema = z.object({ members: z.array(memberSchema) });

export const searchResultSchema = z.object({
  document: documentSchema,
  match: z.enum(['title', 'content']),
  snippet: z.nullable(z.string()),
});
export const searchPageSchema = z.object({
  query: z.string(),
  results: z.array(searchResultSchema),
  hasMore: z.boolean(),
  truncated: z.optional(z.boolean()),
});
export type SearchPage = z.infer<typeof searchPageSchema>;

export const collaborationTicketSchema = z.object({
  ticket: nonEmpty,
  mode: z.enum(['view', 'edit']),
  expiresAt: z.string(),
  pageState: maybe(pageContentSchema),
});

export const preferencesSchema = z.object({ locale: maybe(z.string()) });

/** Checks an API answer against its contract; a mismatch becomes a readable error. */
export function parseContract<T>(schema: z.ZodMiniType<T>, data: unknown, what: string): T {
  const parsed = z.safeParse(schema, data);
  if (parsed.success) return parsed.data;
  throw new ContractError(what, z.prettifyError(parsed.error));
}

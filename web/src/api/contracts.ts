import { z } from 'zod';
import { ContractError } from './errors';

export const PAGE_CONTENT_FORMAT = 'tovira.page.html';

export const workspaceSchema = z.object({
  id: z.string().min(1),
  name: z.string(),
  role: z.enum(['owner', 'editor', 'viewer']),
});
export type Workspace = z.infer<typeof workspaceSchema>;
export const workspaceListSchema = z.object({ workspaces: z.array(workspaceSchema) });

export const documentSchema = z.object({
  id: z.string().min(1),
  title: z.string().nullable(),
  kind: z.enum(['page', 'board', 'collection']),
  parentId: z.string().nullable().optional(),
  deletedAt: z.string().nullable().optional(),
  permission: z.enum(['view', 'edit']).nullable().optional(),
  icon: z.string().nullable().optional(),
  generation: z.number().int().optional(),
  contentSchemaVersion: z.number().int().optional(),
  updatedAt: z.string().optional(),
});
export type DocumentMeta = z.infer<typeof documentSchema>;
export const documentListSchema = z.object({ documents: z.array(documentSchema) });

export const pageContentSchema = z.object({
  documentId: z.string(),
  generation: z.number().int(),
  engine: z.string(),
  schemaVersion: z.number().int(),
  revision: z.number().int().min(0),
  html: z.string(),
  json: z.unknown().nullable(),
  checksum: z.string().nullable(),
  byteSize: z.number(),
  updatedAt: z.string(),
  updatedBy: z.string().nullable(),
});
export type PageContent = z.infer<typeof pageContentSchema>;

export const memberSchema = z.object({
  userId: z.string(),
  name: z.string().nullable().optional(),
  displayName: z.string().nullable().optional(),
  email: z.string().nullable().optional(),
  role: z.string().optional(),
  status: z.string().optional(),
});
export type Member = z.infer<typeof memberSchema>;
export const memberListSchema = z.object({ members: z.array(memberSchema) });

export const searchResultSchema = z.object({
  document: documentSchema,
  match: z.enum(['title', 'content']),
  snippet: z.string().nullable(),
});
export const searchPageSchema = z.object({
  query: z.string(),
  results: z.array(searchResultSchema),
  hasMore: z.boolean(),
  truncated: z.boolean().optional(),
});
export type SearchPage = z.infer<typeof searchPageSchema>;

export const preferencesSchema = z.object({ locale: z.string().nullable().optional() });

/** Checks an API answer against its contract; a mismatch becomes a readable error. */
export function parseContract<T>(schema: z.ZodType<T>, data: unknown, what: string): T {
  const parsed = schema.safeParse(data);
  if (parsed.success) return parsed.data;
  throw new ContractError(what, z.prettifyError(parsed.error));
}

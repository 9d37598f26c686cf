export interface DesktopSettings {
  searchShortcut: string | null;
  shortcutIssue: string | boolean | null;
  autostartEnabled: boolean;
}

export interface DesktopDocument {
  workspaceId: string;
  documentId: string;
}

export interface AuthSessionUser {
  sub: string;
  name: string | null;
  email: string | null;
  picture: string | null;
}

export interface AuthSessionView {
  user: AuthSessionUser;
}

export type UpdateCheck =
  { available: false } | { available: true; version: string; notes: string | null };

const nonEmpty = (value: unknown): value is string => typeof value === 'string' && value !== '';

/** A document handed over by the host, or null when the value lacks either id. */
export function readDesktopDocument(value: unknown): DesktopDocument | null {
  if (!value || typeof value !== 'object') return null;
  const { workspaceId, documentId } = value as Record<string, unknown>;
  return nonEmpty(workspaceId) && nonEmpty(documentId) ? { workspaceId, documentId } : null;
}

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

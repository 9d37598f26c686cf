const LAST_WORKSPACE_KEY = 'tovira:desktop:last-workspace';

export function readLastWorkspace(): string | null {
  try {
    return window.localStorage.getItem(LAST_WORKSPACE_KEY) || null;
  } catch {
    return null;
  }
}

export function rememberLastWorkspace(workspaceId: string): void {
  try {
    window.localStorage.setItem(LAST_WORKSPACE_KEY, workspaceId);
  } catch {
    // The memory is a convenience; without storage it is simply not kept.
  }
}

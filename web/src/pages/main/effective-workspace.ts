import type { Workspace } from '../../api/contracts';

/** The remembered workspace when the user still belongs to it, else the first one. */
export function effectiveWorkspace(
  workspaces: readonly Workspace[],
  remembered: string | null,
): Workspace | null {
  return workspaces.find((workspace) => workspace.id === remembered) ?? workspaces[0] ?? null;
}

const segment = encodeURIComponent;

export const workspacePath = (workspaceId: string) => `/w/${segment(workspaceId)}`;

export const documentPath = (workspaceId: string, documentId: string) =>
  `${workspacePath(workspaceId)}/d/${segment(documentId)}`;

export const accountPath = (workspaceId: string) => `${workspacePath(workspaceId)}/account`;

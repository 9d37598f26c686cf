export interface StickyParams {
  workspaceId: string;
  documentId: string;
  pinned: boolean;
}

export function readStickyParams(search: string = window.location.search): StickyParams {
  const params = new URLSearchParams(search);
  return {
    workspaceId: params.get('workspaceId') ?? '',
    documentId: params.get('documentId') ?? '',
    pinned: params.get('pinned') === '1',
  };
}

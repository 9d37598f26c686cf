import type { DocumentMeta } from '../../api/contracts';

export interface TreeNode {
  document: DocumentMeta;
  children: TreeNode[];
}

/** Nests the workspace's live documents under their parents; orphans go to the top. */
export function buildDocumentTree(documents: readonly DocumentMeta[]): TreeNode[] {
  const live = documents.filter((document) => !document.deletedAt);
  const nodes = new Map(
    live.map((document) => [document.id, { document, children: [] as TreeNode[] }]),
  );
  const roots: TreeNode[] = [];
  for (const node of nodes.values()) {
    const parent = node.document.parentId ? nodes.get(node.document.parentId) : undefined;
    (parent && parent !== node ? parent.children : roots).push(node);
  }
  return roots;
}

import { useMemo } from 'react';
import { NavLink } from 'react-router';
import type { DocumentMeta } from '../../api/contracts';
import { useDocuments } from '../../api/queries';
import { useTexts } from '../../i18n/useTexts';
import { ErrorState } from '../../ui/ErrorState';
import { InlineLoading } from '../../ui/InlineLoading';
import { type TreeNode, buildDocumentTree } from './document-tree';
import { documentPath } from './paths';

const KIND_ICONS: Record<DocumentMeta['kind'], string> = {
  page: '📄',
  board: '🧩',
  collection: '🗂️',
};

function Branch({ nodes, workspaceId }: { nodes: TreeNode[]; workspaceId: string }) {
  const { tr } = useTexts();
  return (
    <ul>
      {nodes.map(({ document, children }) => (
        <li key={document.id}>
          <NavLink to={documentPath(workspaceId, document.id)} className="tree-link">
            <span aria-hidden="true">{document.icon || KIND_ICONS[document.kind]}</span>
            <span>{document.title?.trim() || tr('Sem título')}</span>
          </NavLink>
          {children.length > 0 && <Branch nodes={children} workspaceId={workspaceId} />}
        </li>
      ))}
    </ul>
  );
}

export function DocumentTree({ workspaceId }: { workspaceId: string }) {
  const { t, tr } = useTexts();
  const documents = useDocuments(workspaceId);
  const tree = useMemo(() => buildDocumentTree(documents.data ?? []), [documents.data]);

  let body;
  if (documents.isPending) body = <InlineLoading message={t('common.loading')} />;
  // Only a first read that failed: one read again keeps the tree.
  else if (documents.isLoadingError)
    body = <ErrorState error={documents.error} onRetry={() => void documents.refetch()} />;
  else if (tree.length === 0) body = <p className="muted">{tr('Nenhum documento ainda.')}</p>;
  else body = <Branch nodes={tree} workspaceId={workspaceId} />;

  return (
    <nav className="document-tree" aria-label={tr('Documentos')}>
      <h2 className="sidebar-heading">{tr('Documentos')}</h2>
      {body}
    </nav>
  );
}

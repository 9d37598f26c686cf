import { Navigate } from 'react-router';
import { useWorkspaces } from '../../api/queries';
import { readLastWorkspace } from '../../desktop/last-workspace';
import { useTexts } from '../../i18n/useTexts';
import { QueryFallback } from '../../ui/QueryFallback';
import { effectiveWorkspace } from './effective-workspace';
import { workspacePath } from './paths';

/** "/" opens the workspace the user worked in last. */
export function HomePage() {
  const { tr } = useTexts();
  const workspaces = useWorkspaces();
  // A list read again that failed keeps what it said.
  if (workspaces.isPending || workspaces.isLoadingError)
    return <QueryFallback query={workspaces} />;
  const target = effectiveWorkspace(workspaces.data, readLastWorkspace());
  if (target) return <Navigate to={workspacePath(target.id)} replace />;
  return (
    <main className="centered">
      <h1>{tr('Nenhum espaço por aqui')}</h1>
      <p>{tr('Você ainda não participa de nenhum espaço de trabalho.')}</p>
    </main>
  );
}

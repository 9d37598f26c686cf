import { Navigate } from 'react-router';
import { useWorkspaces } from '../../api/queries';
import { readLastWorkspace } from '../../desktop/last-workspace';
import { useTexts } from '../../i18n/useTexts';
import { ErrorState } from '../../ui/ErrorState';
import { Splash } from '../../ui/Splash';
import { effectiveWorkspace } from './effective-workspace';
import { workspacePath } from './paths';

/** "/" opens the workspace the user worked in last. */
export function HomePage() {
  const { t, tr } = useTexts();
  const workspaces = useWorkspaces();
  if (workspaces.isPending) return <Splash message={t('common.loading')} />;
  if (workspaces.isError) {
    return (
      <main className="centered">
        <ErrorState error={workspaces.error} onRetry={() => void workspaces.refetch()} />
      </main>
    );
  }
  const target = effectiveWorkspace(workspaces.data, readLastWorkspace());
  if (target) return <Navigate to={workspacePath(target.id)} replace />;
  return (
    <main className="centered">
      <h1>{tr('Nenhum espaço por aqui')}</h1>
      <p>{tr('Você ainda não participa de nenhum espaço de trabalho.')}</p>
    </main>
  );
}

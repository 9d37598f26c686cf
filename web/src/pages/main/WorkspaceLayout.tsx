import { useEffect, useId } from 'react';
import { Link, Outlet, useNavigate, useParams } from 'react-router';
import { useWorkspaces } from '../../api/queries';
import { useAuth } from '../../auth/auth-context';
import { rememberLastWorkspace } from '../../desktop/last-workspace';
import { useTexts } from '../../i18n/useTexts';
import { Logo } from '../../ui/Logo';
import { QueryFallback } from '../../ui/QueryFallback';
import { DocumentTree } from './DocumentTree';
import { accountPath, workspacePath } from './paths';
import './workspace.css';

function WorkspaceSwitcher({ workspaceId }: { workspaceId: string }) {
  const id = useId();
  const { tr } = useTexts();
  const navigate = useNavigate();
  const { data: workspaces = [] } = useWorkspaces();
  return (
    <div className="field">
      <label htmlFor={id}>{tr('Espaço')}</label>
      <select
        id={id}
        value={workspaceId}
        onChange={(event) => navigate(workspacePath(event.target.value))}
      >
        {workspaces.map((workspace) => (
          <option key={workspace.id} value={workspace.id}>
            {workspace.name}
          </option>
        ))}
      </select>
    </div>
  );
}

function AccountFooter({ workspaceId }: { workspaceId: string }) {
  const { tr } = useTexts();
  const { user, logout } = useAuth();
  return (
    <div className="sidebar-footer">
      <Link to={accountPath(workspaceId)} className="account-link">
        <span className="account-name">{user?.name ?? user?.email ?? tr('Conta')}</span>
        {user?.email && user.name && <span className="muted small">{user.email}</span>}
      </Link>
      <button type="button" className="button small" onClick={() => void logout()}>
        {tr('Sair')}
      </button>
    </div>
  );
}

export function WorkspaceLayout() {
  const { workspaceId = '' } = useParams();
  const { tr } = useTexts();
  const workspaces = useWorkspaces();

  useEffect(() => {
    if (workspaceId) rememberLastWorkspace(workspaceId);
  }, [workspaceId]);

  // A list read again that failed keeps the workspace shown.
  if (workspaces.isPending || workspaces.isLoadingError)
    return <QueryFallback query={workspaces} />;
  const workspace = workspaces.data.find((candidate) => candidate.id === workspaceId);
  if (!workspace && workspaces.isError) return <QueryFallback query={workspaces} />;
  if (!workspace) {
    return (
      <main className="centered">
        <h1>{tr('Espaço não encontrado')}</h1>
        <p>{tr('Este espaço não existe ou você não tem mais acesso a ele.')}</p>
        <Link to="/">{tr('Ir para o início')}</Link>
      </main>
    );
  }

  return (
    <div className="workspace">
      <a className="skip-link" href="#content">
        {tr('Pular para o conteúdo')}
      </a>
      <aside className="sidebar" aria-label={tr('Barra lateral')}>
        <Link to={workspacePath(workspace.id)} className="sidebar-logo">
          <Logo height={28} />
        </Link>
        <WorkspaceSwitcher workspaceId={workspace.id} />
        <DocumentTree workspaceId={workspace.id} />
        <AccountFooter workspaceId={workspace.id} />
      </aside>
      <main id="content" className="workspace-content" tabIndex={-1}>
        <Outlet context={workspace} />
      </main>
    </div>
  );
}

import { useOutletContext } from 'react-router';
import type { Workspace } from '../../api/contracts';
import { useTexts } from '../../i18n/useTexts';

const ROLE_LABELS: Record<Workspace['role'], string> = {
  owner: 'Proprietário',
  editor: 'Editor',
  viewer: 'Leitor',
};

export function WorkspaceOverview() {
  const workspace = useOutletContext<Workspace>();
  const { tr } = useTexts();
  return (
    <section className="overview" aria-labelledby="overview-title">
      <h1 id="overview-title">{workspace.name}</h1>
      <p className="muted">
        {tr('Seu papel: {{role}}', { role: tr(ROLE_LABELS[workspace.role]) })}
      </p>
      <p>{tr('Escolha um documento na barra lateral para abri-lo.')}</p>
    </section>
  );
}

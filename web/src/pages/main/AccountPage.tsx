import { useAuth } from '../../auth/auth-context';
import { useTexts } from '../../i18n/useTexts';
import { DesktopSettingsCard } from './desktop/DesktopSettingsCard';
import { LanguageSelect } from './LanguageSelect';
import { ThemeSelect } from './ThemeSelect';

function GeneralTab() {
  const { tr } = useTexts();
  const { user } = useAuth();
  return (
    <div className="account-section">
      <dl className="account-identity">
        <dt>{tr('Nome')}</dt>
        <dd>{user?.name ?? '—'}</dd>
        <dt>{tr('E-mail')}</dt>
        <dd>{user?.email ?? '—'}</dd>
      </dl>
      <LanguageSelect />
      <ThemeSelect />
      <DesktopSettingsCard />
    </div>
  );
}

/** The account page; "geral" is its default and, for now, only tab. */
export default function AccountPage() {
  const { tr } = useTexts();
  return (
    <section className="account" aria-labelledby="account-title">
      <h1 id="account-title">{tr('Conta')}</h1>
      <div role="tablist" aria-label={tr('Seções da conta')}>
        <button
          type="button"
          role="tab"
          id="account-tab-geral"
          aria-selected="true"
          aria-controls="account-panel-geral"
        >
          {tr('Geral')}
        </button>
      </div>
      <div role="tabpanel" id="account-panel-geral" aria-labelledby="account-tab-geral">
        <GeneralTab />
      </div>
    </section>
  );
}

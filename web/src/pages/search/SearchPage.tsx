import { useAuth } from '../../auth/auth-context';
import { hideDesktopSearch } from '../../desktop/commands';
import { useTexts } from '../../i18n/useTexts';
import { CloseIcon, LockIcon, SearchIcon } from '../../ui/icons';
import { Splash } from '../../ui/Splash';
import './search.css';

function SignedInSearch() {
  const { t } = useTexts();
  return (
    <main className="quick-search">
      <header className="quick-search-bar">
        <SearchIcon />
        <h1>{t('desktop.searchTitle')}</h1>
        <button
          type="button"
          className="icon-button"
          aria-label={t('desktop.searchClose')}
          onClick={() => void hideDesktopSearch().catch(() => {})}
        >
          <CloseIcon />
        </button>
      </header>
      <p className="quick-search-idle">{t('desktop.searchIdleHint')}</p>
    </main>
  );
}

/** The quick search window: a sign-in gate around the search view. */
export function SearchPage() {
  const { isLoading, user, authHeadersReady } = useAuth();
  const { t } = useTexts();
  if (isLoading || (user && !authHeadersReady)) return <Splash message={t('common.loading')} />;
  if (!user) {
    return (
      <main className="centered">
        <LockIcon size={32} />
        <h1>{t('desktop.searchTitle')}</h1>
        <p>{t('desktop.searchSignIn')}</p>
      </main>
    );
  }
  return <SignedInSearch />;
}

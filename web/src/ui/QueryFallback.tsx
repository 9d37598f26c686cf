import { useTexts } from '../i18n/useTexts';
import { ErrorState } from './ErrorState';
import { Splash } from './Splash';

interface UnsettledQuery {
  isPending: boolean;
  error: unknown;
  refetch(): unknown;
}

/**
 * The full-window view of a list a page cannot render without, until it has loaded:
 * the splash while it loads, else its error with a retry.
 */
export function QueryFallback({ query }: { query: UnsettledQuery }) {
  const { t } = useTexts();
  if (query.isPending) return <Splash message={t('common.loading')} />;
  return (
    <main className="centered">
      <ErrorState error={query.error} onRetry={() => void query.refetch()} />
    </main>
  );
}

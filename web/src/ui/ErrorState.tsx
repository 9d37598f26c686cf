import { errorText } from '../api/error-text';
import { useTexts } from '../i18n/useTexts';

/** A failed load in words the user can act on, with a way to try again. */
export function ErrorState({
  error,
  fallback,
  onRetry,
}: {
  error: unknown;
  fallback?: string;
  onRetry?: () => void;
}) {
  const { t } = useTexts();
  return (
    <div className="error-state" role="alert">
      <p>{errorText(error, fallback)}</p>
      {onRetry && (
        <button type="button" className="button small" onClick={onRetry}>
          {t('common.retry')}
        </button>
      )}
    </div>
  );
}

import { useCallback, useRef, useState } from 'react';
import { closeStickyNote } from '../../desktop/commands';
import { onStickyCloseRequested } from '../../desktop/events';
import { isDesktopHost } from '../../desktop/host';
import { useHostSubscription } from '../../desktop/subscription';
import { useTexts } from '../../i18n/useTexts';
import { CloseIcon, LockIcon } from '../../ui/icons';
import { Splash } from '../../ui/Splash';

/** Closes a window that holds no text to save; the host's close request does the same. */
function useWindowClose() {
  const closing = useRef(false);
  const [busy, setBusy] = useState(false);
  const close = useCallback(async () => {
    if (closing.current) return;
    closing.current = true;
    setBusy(true);
    try {
      if (isDesktopHost()) await closeStickyNote();
      else window.close();
    } catch {
      // The window stays; the user may try again.
    } finally {
      closing.current = false;
      setBusy(false);
    }
  }, []);
  useHostSubscription(onStickyCloseRequested, () => void close());
  return { busy, close };
}

export function UnavailableView({ message }: { message: string }) {
  const { t } = useTexts();
  const { busy, close } = useWindowClose();
  return (
    <main className="sticky-unavailable">
      <h1 className="visually-hidden">{t('desktop.stickyTitle')}</h1>
      <LockIcon size={28} />
      <p>{message}</p>
      <button type="button" className="button" disabled={busy} onClick={() => void close()}>
        <CloseIcon size={16} /> {t('desktop.stickyClose')}
      </button>
    </main>
  );
}

/** The splash of a note window; it still closes when the host asks. */
export function StickySplash() {
  const { t } = useTexts();
  useWindowClose();
  return <Splash message={t('desktop.stickyLoading')} />;
}

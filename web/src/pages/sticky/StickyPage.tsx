import { useRef, useState } from 'react';
import { useAuth } from '../../auth/auth-context';
import { closeStickyNote } from '../../desktop/commands';
import { isDesktopHost } from '../../desktop/host';
import { useTexts } from '../../i18n/useTexts';
import { CloseIcon, LockIcon } from '../../ui/icons';
import { Splash } from '../../ui/Splash';
import { readStickyParams } from './sticky-params';
import './sticky.css';

const params = readStickyParams();

function useCloseWindow() {
  const closing = useRef(false);
  const [busy, setBusy] = useState(false);
  return {
    busy,
    async close() {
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
    },
  };
}

function CloseButton() {
  const { t } = useTexts();
  const { busy, close } = useCloseWindow();
  return (
    <button type="button" className="button" disabled={busy} onClick={() => void close()}>
      <CloseIcon size={16} /> {t('desktop.stickyClose')}
    </button>
  );
}

function Unavailable({ message }: { message: string }) {
  return (
    <main className="sticky-unavailable">
      <LockIcon size={28} />
      <p>{message}</p>
      <CloseButton />
    </main>
  );
}

/** The sticky note window: a sign-in gate around the note. */
export function StickyPage() {
  const { isLoading, user, authHeadersReady } = useAuth();
  const { t } = useTexts();
  if (isLoading || (user && !authHeadersReady)) {
    return <Splash message={t('desktop.stickyLoading')} />;
  }
  if (!user) return <Unavailable message={t('desktop.stickySignIn')} />;
  if (!params.workspaceId || !params.documentId) {
    return <Unavailable message={t('desktop.stickyUnavailable')} />;
  }
  return (
    <main className="sticky">
      <h1>{t('desktop.stickyTitle')}</h1>
      <CloseButton />
    </main>
  );
}

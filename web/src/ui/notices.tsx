import {
  type ReactNode,
  createContext,
  useCallback,
  useContext,
  useEffect,
  useMemo,
  useState,
} from 'react';
import { useTexts } from '../i18n/useTexts';

export type NoticeTone = 'error' | 'success' | (string & {});
type Notify = (message: string, tone?: NoticeTone) => void;

interface Notice {
  id: number;
  message: string;
  tone: NoticeTone;
}

export const NOTICE_DURATION_MS = 6000;
const NoticeContext = createContext<Notify | null>(null);

export function useNotice(): { notify: Notify } {
  const notify = useContext(NoticeContext);
  if (!notify) throw new Error('useNotice must be used inside NoticeProvider');
  return useMemo(() => ({ notify }), [notify]);
}

function toneClass(tone: NoticeTone) {
  return tone === 'error' || tone === 'success' ? tone : 'info';
}

export function NoticeProvider({ children }: { children: ReactNode }) {
  const { tr } = useTexts();
  const [notice, setNotice] = useState<Notice | null>(null);
  const notify = useCallback<Notify>((message, tone = 'error') => {
    setNotice((previous) => ({ id: (previous?.id ?? 0) + 1, message, tone }));
  }, []);

  useEffect(() => {
    if (!notice) return;
    const timer = window.setTimeout(() => setNotice(null), NOTICE_DURATION_MS);
    return () => window.clearTimeout(timer);
  }, [notice]);

  return (
    <NoticeContext.Provider value={notify}>
      {children}
      <div className="notice-region" aria-live="polite">
        {notice && (
          <div
            key={notice.id}
            className={`notice ${toneClass(notice.tone)}`}
            role={notice.tone === 'error' ? 'alert' : 'status'}
          >
            <span>{notice.message}</span>
            <button
              type="button"
              className="icon-button"
              aria-label={tr('Fechar aviso')}
              onClick={() => setNotice(null)}
            >
              ×
            </button>
          </div>
        )}
      </div>
    </NoticeContext.Provider>
  );
}

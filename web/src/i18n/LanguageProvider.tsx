import {
  type ReactNode,
  createContext,
  useCallback,
  useContext,
  useEffect,
  useMemo,
  useRef,
  useState,
} from 'react';
import { readAccountLocale, saveAccountLocale } from '../api/preferences';
import { useAuth } from '../auth/auth-context';
import { syncDesktopLocale } from '../desktop/commands';
import { currentLanguage, i18n, loadDictionary } from './i18n';
import { type Language, normalizeLanguage, storeLanguage } from './languages';

interface LanguageState {
  language: Language;
  setLanguage(language: Language): void;
}

const LanguageContext = createContext<LanguageState | null>(null);

export function useLanguage(): LanguageState {
  const state = useContext(LanguageContext);
  if (!state) throw new Error('useLanguage must be used inside LanguageProvider');
  return state;
}

function syncHost(language: Language | (() => Language)) {
  // The host follows the window that set the language last.
  syncDesktopLocale(language).catch(() => {});
}

export function LanguageProvider({ children }: { children: ReactNode }) {
  const { user, authHeadersReady } = useAuth();
  const [language, setLanguageState] = useState<Language>(currentLanguage);
  const localChanges = useRef(0);
  const signedIn = user !== null && authHeadersReady;

  const apply = useCallback((next: Language) => {
    storeLanguage(next);
    document.documentElement.lang = next;
    setLanguageState(next);
    void i18n.changeLanguage(next);
    loadDictionary(next).catch(() => {});
    syncHost(next);
  }, []);

  useEffect(() => {
    document.documentElement.lang = currentLanguage();
    syncHost(currentLanguage);
  }, []);

  // One save at a time, of the latest choice: two in flight could land in either order and
  // leave the account with the earlier language.
  const saving = useRef<{ queue: Promise<void>; latest: Language | null }>({
    queue: Promise.resolve(),
    latest: null,
  });
  const saveLatest = useCallback((next: Language) => {
    const state = saving.current;
    state.latest = next;
    state.queue = state.queue.then(async () => {
      const wanted = state.latest;
      state.latest = null;
      if (wanted) await saveAccountLocale(wanted).catch(() => {});
    });
  }, []);

  const setLanguage = useCallback(
    (next: Language) => {
      localChanges.current += 1;
      apply(next);
      if (signedIn) saveLatest(next);
    },
    [apply, signedIn, saveLatest],
  );

  const sub = user?.sub;
  useEffect(() => {
    if (!sub || !authHeadersReady) return;
    const changesAtStart = localChanges.current;
    let active = true;
    readAccountLocale().then(
      (locale) => {
        const preferred = normalizeLanguage(locale);
        // A choice the user made while the request ran wins over the stored one.
        if (active && preferred && localChanges.current === changesAtStart) apply(preferred);
      },
      () => {},
    );
    return () => {
      active = false;
    };
  }, [sub, authHeadersReady, apply]);

  const value = useMemo(() => ({ language, setLanguage }), [language, setLanguage]);
  return <LanguageContext.Provider value={value}>{children}</LanguageContext.Provider>;
}

import { useQueryClient } from '@tanstack/react-query';
import { type RefObject, useCallback, useEffect, useRef, useState } from 'react';
import type { SearchPage as SearchAnswer } from '../../api/contracts';
import { useWorkspaces } from '../../api/queries';
import { useAuth } from '../../auth/auth-context';
import { useFollowHostUser } from '../../auth/follow-host-user';
import { hideDesktopSearch, openDesktopDocument } from '../../desktop/commands';
import { onSearchOpened } from '../../desktop/events';
import { isDesktopHost } from '../../desktop/host';
import { readLastWorkspace, rememberLastWorkspace } from '../../desktop/last-workspace';
import { useHostSubscription } from '../../desktop/subscription';
import { DRAG_REGION, listenForWindowDrags } from '../../desktop/window-drag';
import { useLanguage } from '../../i18n/LanguageProvider';
import { readStoredLanguage } from '../../i18n/languages';
import { useTexts } from '../../i18n/useTexts';
import { LockIcon, SearchIcon } from '../../ui/icons';
import { QueryFallback } from '../../ui/QueryFallback';
import { Splash } from '../../ui/Splash';
import { readStoredTheme, useTheme } from '../../ui/theme';
import { effectiveWorkspace } from '../main/effective-workspace';
import { type PaletteState, SearchPalette } from './SearchPalette';
import { INITIAL_FILTERS } from './search-model';
import './search.css';

type Result = SearchAnswer['results'][number];

const INITIAL_STATE: PaletteState = {
  query: '',
  filters: INITIAL_FILTERS,
  activeIndex: 0,
  openError: false,
};

const nextFrame = (action: () => void) => window.requestAnimationFrame(action);

function DragStrip() {
  return (
    <div className="drag-strip" {...DRAG_REGION}>
      <span className="drag-handle" />
    </div>
  );
}

/** Brings the window up to date when the host shows it again. */
function useShownAgain(reset: () => void, field: RefObject<HTMLInputElement | null>) {
  const queryClient = useQueryClient();
  const { setTheme } = useTheme();
  const { language, setLanguage } = useLanguage();
  const shown = useCallback(() => {
    reset();
    void queryClient.invalidateQueries();
    const theme = readStoredTheme();
    if (theme) setTheme(theme);
    const stored = readStoredLanguage();
    if (stored && stored !== language) setLanguage(stored);
    nextFrame(() => {
      field.current?.focus();
      field.current?.select();
    });
  }, [reset, queryClient, setTheme, language, setLanguage, field]);
  useHostSubscription(onSearchOpened, shown);
}

/** Escape anywhere in the window hides it, unless something inside has handled it. */
function useEscapeHides() {
  useEffect(() => {
    const press = (event: KeyboardEvent) => {
      if (event.key !== 'Escape' || event.defaultPrevented) return;
      hideDesktopSearch().catch(() => {});
    };
    window.addEventListener('keydown', press);
    return () => window.removeEventListener('keydown', press);
  }, []);
}

/** Signed in: the subscription and Escape work whatever the state of the workspace list. */
function SearchView() {
  const { t } = useTexts();
  const workspaces = useWorkspaces();
  const field = useRef<HTMLInputElement>(null);
  const [state, setState] = useState(INITIAL_STATE);
  const [choice, setChoice] = useState(readLastWorkspace);
  const [generation, setGeneration] = useState(0);

  const update = useCallback(
    (change: Partial<PaletteState>) => setState((previous) => ({ ...previous, ...change })),
    [],
  );
  const reset = useCallback(() => {
    setState(INITIAL_STATE);
    setGeneration((value) => value + 1);
  }, []);
  useShownAgain(reset, field);
  useEscapeHides();

  const workspace = workspaces.data ? effectiveWorkspace(workspaces.data, choice) : null;
  useEffect(() => {
    if (workspace) rememberLastWorkspace(workspace.id);
  }, [workspace]);

  const ready = workspace !== null;
  useEffect(() => {
    if (ready) nextFrame(() => field.current?.focus());
  }, [ready]);

  const open = useCallback(
    (result: Result) => {
      if (!workspace) return;
      const target = { workspaceId: workspace.id, documentId: result.document.id };
      update({ openError: false });
      if (!isDesktopHost()) {
        window.open(`/w/${target.workspaceId}/d/${target.documentId}`, '_blank', 'noopener');
        return;
      }
      openDesktopDocument(target).catch(() => update({ openError: true }));
    },
    [workspace, update],
  );

  if (!workspaces.isSuccess) return <QueryFallback query={workspaces} />;
  if (!workspace) {
    return (
      <main className="centered">
        <SearchIcon size={32} />
        <h1>{t('desktop.searchTitle')}</h1>
        <p>{t('desktop.searchNoWorkspace')}</p>
      </main>
    );
  }
  return (
    <main className="quick-search">
      <h1 className="visually-hidden">{t('desktop.searchTitle')}</h1>
      <DragStrip />
      <SearchPalette
        key={generation}
        state={state}
        update={update}
        workspace={workspace}
        workspaces={workspaces.data}
        onWorkspace={(workspaceId) => {
          setChoice(workspaceId);
          rememberLastWorkspace(workspaceId);
          update({ activeIndex: 0 });
        }}
        onOpen={open}
        onClose={() => void hideDesktopSearch().catch(() => {})}
        field={field}
      />
    </main>
  );
}

function SignedOutView() {
  const { t } = useTexts();
  return (
    <main className="centered">
      <DragStrip />
      <LockIcon size={32} />
      <h1>{t('desktop.searchTitle')}</h1>
      <p>{t('desktop.searchSignIn')}</p>
    </main>
  );
}

/** The quick search window: a sign-in gate around the search view. */
export function SearchPage() {
  const { isLoading, user, authHeadersReady } = useAuth();
  const { t } = useTexts();
  useEffect(() => listenForWindowDrags(), []);
  // Loaded once at start: shown again after a sign-in or sign-out elsewhere, it catches up.
  useHostSubscription(onSearchOpened, useFollowHostUser());
  if (isLoading || (user && !authHeadersReady)) return <Splash message={t('common.loading')} />;
  if (!user) return <SignedOutView />;
  return <SearchView />;
}

import { useReducer, useRef } from 'react';
import { rejectionText } from '../../../desktop/rejection';
import { checkForUpdate, installUpdate } from '../../../desktop/updater';
import { useTexts } from '../../../i18n/useTexts';
import { useHandOverFocus } from '../../../ui/hand-over-focus';
import { RefreshIcon } from '../../../ui/icons';
import {
  type DownloadProgress,
  INITIAL_UPDATE_PANEL,
  formatBytes,
  percentOf,
  updatePanelReducer,
} from './update-panel-model';

function Progress({ progress }: { progress: DownloadProgress }) {
  const { t, language } = useTexts();
  const percent = percentOf(progress);
  const received = formatBytes(progress.received, language);
  const text =
    percent !== null && progress.total
      ? t('desktop.updateProgress', {
          received,
          total: formatBytes(progress.total, language),
          percent,
        })
      : t('desktop.updateProgressUnknown', { received });
  return (
    <div className="update-progress">
      <progress
        max={100}
        value={percent ?? undefined}
        aria-label={t('desktop.updateInstalling')}
        aria-valuetext={text}
      />
      <span className="small muted">{text}</span>
    </div>
  );
}

/** Check, download with progress, and install an update of the program. */
export function UpdatePanel() {
  const { t } = useTexts();
  const [state, dispatch] = useReducer(updatePanelReducer, INITIAL_UPDATE_PANEL);
  const working = state.phase === 'checking' || state.phase === 'installing';
  const checkButton = useRef<HTMLButtonElement>(null);
  const installRef = useHandOverFocus(checkButton);

  // The buttons stay enabled while working (a disabled button would lose keyboard focus);
  // presses meanwhile are ignored.
  const check = async () => {
    if (working) return;
    dispatch({ type: 'check' });
    try {
      dispatch({ type: 'checked', result: await checkForUpdate() });
    } catch (error) {
      dispatch({ type: 'failed', error: rejectionText(error) });
    }
  };

  const install = async () => {
    if (working) return;
    dispatch({ type: 'install' });
    try {
      const installed = await installUpdate((progress) => dispatch({ type: 'progress', progress }));
      // Nothing to install any more: say so rather than announce an install that did not run.
      dispatch(
        installed ? { type: 'installed' } : { type: 'checked', result: { available: false } },
      );
    } catch (error) {
      dispatch({ type: 'failed', error: rejectionText(error) });
    }
  };

  const { result, phase } = state;
  return (
    <section className="update-panel" aria-labelledby="update-panel-title">
      <h3 id="update-panel-title">{t('desktop.updateTitle')}</h3>
      <p className="small muted">{t('desktop.updateDescription')}</p>
      <div className="card-actions">
        <button
          ref={checkButton}
          type="button"
          className="button"
          aria-disabled={working || undefined}
          onClick={check}
        >
          <RefreshIcon />
          {phase === 'checking' ? t('desktop.updateChecking') : t('desktop.updateCheck')}
        </button>
        {result?.available && (
          <button
            ref={installRef}
            type="button"
            className="button primary"
            aria-disabled={working || undefined}
            onClick={install}
          >
            {phase === 'installing' ? t('desktop.updateInstalling') : t('desktop.updateInstall')}
          </button>
        )}
      </div>
      <div aria-live="polite">
        {result && !result.available && phase === 'idle' && (
          <p className="small">{t('desktop.updateUpToDate')}</p>
        )}
        {result?.available && (
          <p className="small">{t('desktop.updateAvailable', { version: result.version })}</p>
        )}
        {phase === 'done' && <p className="small">{t('desktop.updateInstalled')}</p>}
      </div>
      {/* Outside the live region: the host reports every few kilobytes, and each report
          would be read out. The bar gives its value when asked. */}
      {phase === 'installing' && state.progress && <Progress progress={state.progress} />}
      {state.error !== null && (
        <div className="alert error" role="alert">
          <p>{t('desktop.updateError')}</p>
          {state.error && <p className="small">{state.error}</p>}
        </div>
      )}
    </section>
  );
}

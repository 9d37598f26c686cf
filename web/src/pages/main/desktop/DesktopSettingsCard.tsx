import { type KeyboardEvent, useEffect, useId, useRef, useState } from 'react';
import {
  getDesktopSettings,
  setDesktopAutostart,
  setSearchShortcut,
  showDesktopSearch,
} from '../../../desktop/commands';
import { isDesktopHost } from '../../../desktop/host';
import type { DesktopSettings } from '../../../desktop/types';
import { useTexts } from '../../../i18n/useTexts';
import { useHandOverFocus } from '../../../ui/hand-over-focus';
import { InfoIcon, StickyNoteIcon } from '../../../ui/icons';
import { SHORTCUT_CHOICES, recordShortcut, shortcutLabel } from './accelerator';
import { useStickyNoteCreator } from './sticky-note-creation';
import { UpdatePanel } from './UpdatePanel';
import './desktop-card.css';

const DISABLED = 'disabled';

const hasIssue = (settings: DesktopSettings | null) =>
  settings !== null && settings.shortcutIssue !== null && settings.shortcutIssue !== false;

interface Choice {
  accelerator: string | null;
}

function useDesktopSettings() {
  const [settings, setSettings] = useState<DesktopSettings | null>(null);
  const [loading, setLoading] = useState(true);
  const [busy, setBusy] = useState(false);
  const [settingsError, setSettingsError] = useState(false);
  const [autostartError, setAutostartError] = useState(false);
  // The shortcut chosen while a change runs, shown at once and sent when that change ends.
  const [chosen, setChosen] = useState<Choice | null>(null);
  // Read by handlers that run before the next render: the host's latest answer, whether a
  // change runs, and the latest choice not yet sent.
  const latest = useRef<DesktopSettings | null>(null);
  const busyNow = useRef(false);
  const waiting = useRef<Choice | null>(null);

  const take = (answer: DesktopSettings | null) => {
    latest.current = answer;
    setSettings(answer);
  };

  useEffect(() => {
    let mounted = true;
    getDesktopSettings()
      .then(
        (answer) => mounted && take(answer),
        () => mounted && setSettingsError(true),
      )
      .finally(() => mounted && setLoading(false));
    return () => {
      mounted = false;
    };
  }, []);

  const unchanged = (accelerator: string | null) =>
    accelerator === (latest.current?.searchShortcut ?? null) && !hasIssue(latest.current);

  const sendShortcut = async (accelerator: string | null) => {
    if (unchanged(accelerator)) return;
    setSettingsError(false);
    try {
      take(await setSearchShortcut(accelerator));
    } catch {
      setSettingsError(true);
    }
  };

  // One change at a time. A shortcut chosen meanwhile goes once it ends, the latest only:
  // the arrow keys on a closed selector choose every option they pass.
  const exclusive = async (change: () => Promise<void>) => {
    busyNow.current = true;
    setBusy(true);
    try {
      await change();
      for (let next = waiting.current; next; next = waiting.current) {
        waiting.current = null;
        await sendShortcut(next.accelerator);
      }
    } finally {
      busyNow.current = false;
      setBusy(false);
      setChosen(null);
    }
  };

  // Ignored while a change runs.
  const setAutostart = async (enabled: boolean) => {
    if (busyNow.current || latest.current?.autostartEnabled === enabled) return;
    await exclusive(async () => {
      setSettingsError(false);
      setAutostartError(false);
      try {
        take(await setDesktopAutostart(enabled));
      } catch {
        setAutostartError(true);
      }
    });
  };

  const setShortcut = async (accelerator: string | null) => {
    if (busyNow.current) {
      waiting.current = { accelerator };
      setChosen({ accelerator });
      return;
    }
    if (unchanged(accelerator)) return;
    setChosen({ accelerator });
    await exclusive(() => sendShortcut(accelerator));
  };

  const shortcut = chosen ? chosen.accelerator : (settings?.searchShortcut ?? null);
  return {
    settings,
    shortcut,
    loading,
    busy,
    settingsError,
    autostartError,
    setAutostart,
    setShortcut,
  };
}

function ShortcutRecorder({
  disabled,
  describedBy,
  onRecorded,
}: {
  disabled: boolean;
  describedBy: string;
  onRecorded(accelerator: string): void;
}) {
  const { t } = useTexts();
  const [recording, setRecording] = useState(false);
  const listen = (event: KeyboardEvent<HTMLButtonElement>) => {
    if (!recording) return;
    event.preventDefault();
    event.stopPropagation();
    const result = recordShortcut(event.nativeEvent);
    if ('cancelled' in result) setRecording(false);
    if ('accelerator' in result) {
      setRecording(false);
      onRecorded(result.accelerator);
    }
  };
  return (
    <button
      type="button"
      className={recording ? 'button small recording' : 'button small'}
      aria-pressed={recording}
      aria-describedby={describedBy}
      disabled={disabled}
      onClick={() => setRecording((value) => !value)}
      onKeyDown={listen}
      onBlur={() => setRecording(false)}
    >
      {recording ? t('desktop.shortcutRecording') : t('desktop.shortcutRecord')}
    </button>
  );
}

/** Start at login, the quick search shortcut and updates; only inside the desktop host. */
export function DesktopSettingsCard() {
  if (!isDesktopHost()) return null;
  return <Card />;
}

function Card() {
  const { t } = useTexts();
  const ids = {
    autostart: useId(),
    autostartDescription: useId(),
    shortcut: useId(),
    shortcutHint: useId(),
    title: useId(),
  };
  const card = useDesktopSettings();
  const selector = useRef<HTMLSelectElement>(null);
  const retryRef = useHandOverFocus(selector);
  const { createStickyNote, busy: creating } = useStickyNoteCreator();
  const { settings, loading, busy } = card;
  const shown = card.shortcut ?? DISABLED;
  const custom = shown !== DISABLED && !SHORTCUT_CHOICES.some((c) => c.value === shown);
  const choose = (value: string) => void card.setShortcut(value === DISABLED ? null : value);

  return (
    <section className="desktop-card" aria-labelledby={ids.title}>
      <h2 id={ids.title}>{t('desktop.settingsTitle')}</h2>
      <p className="muted">{t('desktop.settingsDescription')}</p>

      <div className="desktop-row">
        <div>
          <label htmlFor={ids.autostart} className="desktop-row-title">
            {t('desktop.autostartTitle')}
          </label>
          <p id={ids.autostartDescription} className="small muted">
            {t('desktop.autostartDescription')}
          </p>
        </div>
        <input
          id={ids.autostart}
          type="checkbox"
          role="switch"
          className="switch"
          aria-describedby={ids.autostartDescription}
          checked={settings?.autostartEnabled ?? false}
          disabled={loading}
          aria-disabled={busy || undefined}
          onChange={(event) => void card.setAutostart(event.target.checked)}
        />
      </div>
      {card.autostartError && (
        <p className="alert error" role="alert">
          {t('desktop.autostartError')}
        </p>
      )}

      <div className="desktop-row">
        <label htmlFor={ids.shortcut} className="desktop-row-title">
          {t('desktop.shortcutTitle')}
        </label>
        <div className="desktop-shortcut">
          <select
            ref={selector}
            id={ids.shortcut}
            className="select"
            aria-describedby={ids.shortcutHint}
            value={shown}
            disabled={loading}
            onChange={(event) => choose(event.target.value)}
          >
            {SHORTCUT_CHOICES.map((choice) => (
              <option key={choice.value} value={choice.value}>
                {choice.label}
              </option>
            ))}
            {custom && (
              <option value={shown}>
                {t('desktop.shortcutCustom', { shortcut: shortcutLabel(shown) })}
              </option>
            )}
            <option value={DISABLED}>{t('desktop.shortcutDisabled')}</option>
          </select>
          <ShortcutRecorder disabled={loading} describedBy={ids.shortcutHint} onRecorded={choose} />
        </div>
      </div>
      {hasIssue(settings) && (
        <div className="alert error" role="alert">
          <p>{t('desktop.shortcutUnavailable')}</p>
          <button
            ref={retryRef}
            type="button"
            className="button small"
            aria-disabled={busy || undefined}
            onClick={() => !busy && choose(shown)}
          >
            {t('common.retry')}
          </button>
        </div>
      )}
      {card.settingsError && (
        <p className="alert error" role="alert">
          {t('desktop.settingsLoadError')}
        </p>
      )}

      <ul className="desktop-hints">
        {(['desktop.shortcutHint', 'desktop.backgroundHint'] as const).map((key) => (
          <li
            key={key}
            id={key === 'desktop.shortcutHint' ? ids.shortcutHint : undefined}
            className="small muted"
          >
            <InfoIcon />
            {t(key)}
          </li>
        ))}
      </ul>

      <div className="card-actions">
        <button
          type="button"
          className="button"
          disabled={loading}
          onClick={() => void showDesktopSearch().catch(() => {})}
        >
          {t('desktop.openSearch')}
        </button>
        <button
          type="button"
          className="button"
          disabled={loading || creating}
          onClick={() => void createStickyNote()}
        >
          <StickyNoteIcon />
          {t('desktop.stickyNew')}
        </button>
      </div>

      <UpdatePanel />
    </section>
  );
}

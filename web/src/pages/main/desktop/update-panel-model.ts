import type { UpdateProgress } from '../../../desktop/updater';
import type { UpdateCheck } from '../../../desktop/types';

export type UpdatePhase = 'idle' | 'checking' | 'installing' | 'done';

export interface DownloadProgress {
  received: number;
  /** From the answer's length; null when the server did not say. */
  total: number | null;
  finished: boolean;
}

export interface UpdatePanelState {
  phase: UpdatePhase;
  result: UpdateCheck | null;
  /** The host's words for the last failure, shown under the generic text. */
  error: string | null;
  progress: DownloadProgress | null;
}

export type UpdatePanelAction =
  | { type: 'check' }
  | { type: 'checked'; result: UpdateCheck | null }
  | { type: 'install' }
  | { type: 'progress'; progress: UpdateProgress }
  | { type: 'installed' }
  | { type: 'failed'; error: string };

export const INITIAL_UPDATE_PANEL: UpdatePanelState = {
  phase: 'idle',
  result: null,
  error: null,
  progress: null,
};

function advance(progress: DownloadProgress | null, event: UpdateProgress): DownloadProgress {
  const current = progress ?? { received: 0, total: null, finished: false };
  if (event.event === 'Started')
    return { received: 0, total: event.contentLength, finished: false };
  if (event.event === 'Progress')
    return { ...current, received: current.received + event.chunkLength };
  return { ...current, received: current.total ?? current.received, finished: true };
}

export function updatePanelReducer(
  state: UpdatePanelState,
  action: UpdatePanelAction,
): UpdatePanelState {
  switch (action.type) {
    case 'check':
      return { ...state, phase: 'checking', error: null, progress: null };
    case 'checked':
      return { ...state, phase: 'idle', result: action.result };
    case 'install':
      return { ...state, phase: 'installing', error: null, progress: null };
    case 'progress':
      if (state.phase !== 'installing') return state;
      return { ...state, progress: advance(state.progress, action.progress) };
    case 'installed':
      return { ...state, phase: 'done' };
    case 'failed':
      return { ...state, phase: 'idle', error: action.error, progress: null };
  }
}

/** Whole percent of the download, or null when its size is unknown. */
export function percentOf(progress: DownloadProgress): number | null {
  if (!progress.total) return progress.finished ? 100 : null;
  return Math.min(100, Math.floor((progress.received * 100) / progress.total));
}

/** A byte count for people: KB below a megabyte, else MB with one decimal. */
export function formatBytes(bytes: number, language: string): string {
  const megabytes = bytes >= 1024 * 1024;
  return new Intl.NumberFormat(language, {
    style: 'unit',
    unit: megabytes ? 'megabyte' : 'kilobyte',
    maximumFractionDigits: megabytes ? 1 : 0,
  }).format(megabytes ? bytes / (1024 * 1024) : bytes / 1024);
}

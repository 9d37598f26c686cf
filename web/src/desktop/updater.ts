import { loadProcessBindings, loadUpdaterBindings } from './bindings';
import { HOST_EVENTS, listenToHost } from './events';
import { isDesktopHost } from './host';
import type { UpdateCheck } from './types';

/** What the host reports while it downloads an update, in this order. */
export type UpdateProgress =
  | { event: 'Started'; contentLength: number | null }
  | { event: 'Progress'; chunkLength: number }
  | { event: 'Finished' };

/** Reads one "updater:progress" payload; anything else is null. */
export function readUpdateProgress(payload: unknown): UpdateProgress | null {
  if (!payload || typeof payload !== 'object') return null;
  const { event, data } = payload as { event?: unknown; data?: Record<string, unknown> };
  const length = (value: unknown) =>
    typeof value === 'number' && Number.isFinite(value) && value >= 0 ? value : null;
  if (event === 'Started') return { event, contentLength: length(data?.contentLength) };
  if (event === 'Progress') {
    const chunkLength = length(data?.chunkLength);
    return chunkLength === null ? null : { event, chunkLength };
  }
  return event === 'Finished' ? { event } : null;
}

export async function checkForUpdate(): Promise<UpdateCheck | null> {
  if (!isDesktopHost()) return null;
  const { check } = await loadUpdaterBindings();
  const update = await check();
  if (!update) return { available: false };
  return { available: true, version: update.version, notes: update.body ?? null };
}

/**
 * Checks again and, when there is an update, downloads and installs it, reporting the
 * download's progress. The host ends the program once the installer runs; should the call
 * return, the page asks for a restart, which the host refuses. False when there was nothing
 * to install (the release was withdrawn since the last check, or no host).
 */
export async function installUpdate(
  onProgress?: (progress: UpdateProgress) => void,
): Promise<boolean> {
  if (!isDesktopHost()) return false;
  const { check, downloadAndInstall } = await loadUpdaterBindings();
  if (!(await check())) return false;
  const stop = await listenToHost(HOST_EVENTS.updaterProgress, (payload) => {
    const progress = readUpdateProgress(payload);
    if (progress) onProgress?.(progress);
  }).catch(() => () => {});
  try {
    await downloadAndInstall();
  } finally {
    stop();
  }
  const { relaunch } = await loadProcessBindings();
  await relaunch();
  return true;
}

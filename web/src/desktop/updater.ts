import { loadProcessBindings, loadUpdaterBindings } from './bindings';
import { isDesktopHost } from './host';
import type { UpdateCheck } from './types';

export async function checkForUpdate(): Promise<UpdateCheck | null> {
  if (!isDesktopHost()) return null;
  const { check } = await loadUpdaterBindings();
  const update = await check();
  if (!update) return { available: false };
  return { available: true, version: update.version, notes: update.body ?? null };
}

/** Checks again and installs what it finds; the host ends the program once the installer runs. */
export async function installUpdate(): Promise<void> {
  if (!isDesktopHost()) return;
  const { check, downloadAndInstall } = await loadUpdaterBindings();
  if (!(await check())) return;
  await downloadAndInstall();
  const { relaunch } = await loadProcessBindings();
  await relaunch();
}

import { requireHost } from '../host';

/** What the update service reports about an available update. */
export interface HostUpdate {
  version: string;
  currentVersion: string;
  date: string | null;
  body: string | null;
  rawJson: unknown;
}

export async function check(): Promise<HostUpdate | null> {
  const update = await requireHost().invoke('plugin:updater|check', {});
  return (update ?? null) as HostUpdate | null;
}

export async function downloadAndInstall(): Promise<void> {
  await requireHost().invoke('plugin:updater|download_and_install', {});
}

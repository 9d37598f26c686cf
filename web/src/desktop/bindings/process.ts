import { requireHost } from '../host';

export async function relaunch(): Promise<void> {
  await requireHost().invoke('plugin:process|restart', {});
}

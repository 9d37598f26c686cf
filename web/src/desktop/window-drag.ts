import { loadCommandBindings } from './bindings';
import { isDesktopHost } from './host';

/** Marks an element whose empty area moves a frameless window. */
export const DRAG_REGION = { 'data-drag-region': '' } as const;

const INTERACTIVE = 'input, textarea, select, button, a[href], [role="option"], [data-no-drag]';

/** Asks the host to move the window with the pointer; nothing outside the host. */
export async function startWindowDrag(): Promise<void> {
  if (!isDesktopHost()) return;
  const { invoke } = await loadCommandBindings();
  await invoke('plugin:window|start_dragging', {});
}

/**
 * A primary-button press on a drag region, outside the controls inside it, moves the
 * window. Gives the operation that stops listening.
 */
export function listenForWindowDrags(target: Document = document): () => void {
  const press = (event: MouseEvent) => {
    if (event.button !== 0 || !(event.target instanceof Element)) return;
    if (!event.target.closest('[data-drag-region]') || event.target.closest(INTERACTIVE)) return;
    startWindowDrag().catch(() => {});
  };
  target.addEventListener('mousedown', press);
  return () => target.removeEventListener('mousedown', press);
}

import { type RefObject, useCallback } from 'react';

/**
 * A ref for a control that goes away once its work is done: if it still holds focus as it
 * goes, focus moves to `next` rather than falling to the page body, where keys do nothing.
 */
export function useHandOverFocus(next: RefObject<HTMLElement | null>) {
  return useCallback(
    (node: HTMLElement | null) => {
      if (!node) return;
      // React detaches the ref before it takes the node out of the document.
      return () => {
        if (document.activeElement !== node) return;
        queueMicrotask(() => {
          if (!node.isConnected) next.current?.focus();
        });
      };
    },
    [next],
  );
}

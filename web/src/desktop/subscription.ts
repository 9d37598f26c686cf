import { useEffect, useRef } from 'react';
import type { Unlisten } from './host';

/**
 * Starts a subscription for a mounted view and gives the operation that ends it.
 * A subscription that completes after the view has gone is ended at once; a
 * failure to subscribe is ignored.
 */
export function startSubscription(
  subscribe: () => Promise<Unlisten>,
  onReady?: () => void,
): () => void {
  const record: { active: boolean; stop: Unlisten | null } = { active: true, stop: null };
  subscribe().then(
    (stop) => {
      if (!record.active) {
        stop();
        return;
      }
      record.stop = stop;
      onReady?.();
    },
    () => {},
  );
  return () => {
    record.active = false;
    record.stop?.();
    record.stop = null;
  };
}

/** Keeps a host event subscription for as long as the calling view is mounted. */
export function useHostSubscription<T extends unknown[]>(
  subscribe: (handler: (...args: T) => void) => Promise<Unlisten>,
  handler: (...args: T) => void,
  onReady?: () => void,
): void {
  const latest = useRef({ handler, onReady });
  latest.current = { handler, onReady };
  useEffect(
    () =>
      startSubscription(
        () => subscribe((...args) => latest.current.handler(...args)),
        () => latest.current.onReady?.(),
      ),
    [subscribe],
  );
}

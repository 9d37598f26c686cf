import { registerImageLoad } from '../auth/sign-out-hooks';
import { failure, sendAuthenticated } from './client';
import { networkError } from './errors';

export const ASSET_TIMEOUT_MS = 15_000;

export type AssetVariant = 'content' | 'thumbnail';

export function assetPath(workspaceId: string, assetId: string, variant: AssetVariant): string {
  const segment = encodeURIComponent;
  return `/workspaces/${segment(workspaceId)}/assets/${segment(assetId)}/${variant}`;
}

/** An abort signal that fires when the caller's does or after `ms`, whichever comes first. */
function limited(signal: AbortSignal | undefined, ms: number) {
  const controller = new AbortController();
  const timer = setTimeout(
    () => controller.abort(new DOMException('timed out', 'TimeoutError')),
    ms,
  );
  const follow = () => controller.abort(signal?.reason);
  if (signal?.aborted) follow();
  signal?.addEventListener('abort', follow, { once: true });
  return {
    signal: controller.signal,
    timedOut: () =>
      controller.signal.reason instanceof DOMException &&
      controller.signal.reason.name === 'TimeoutError',
    done() {
      clearTimeout(timer);
      signal?.removeEventListener('abort', follow);
    },
  };
}

/**
 * The bytes of a workspace asset (an image or a file) with the auth headers: 15 seconds at
 * most for the whole exchange, one retry with refreshed headers after a 401, and the
 * browser's normal HTTP caching. A request that runs out of time fails like a lost network.
 */
export async function fetchAsset(
  workspaceId: string,
  assetId: string,
  variant: AssetVariant,
  signal?: AbortSignal,
): Promise<Blob> {
  const limit = limited(signal, ASSET_TIMEOUT_MS);
  try {
    const path = assetPath(workspaceId, assetId, variant);
    const response = await sendAuthenticated(
      path,
      { signal: limit.signal, cache: 'default' },
      false,
    );
    if (!response.ok) throw await failure(response);
    return await response.blob();
  } catch (error) {
    if (limit.timedOut()) throw networkError();
    throw error;
  } finally {
    limit.done();
  }
}

export interface AssetImage {
  /** An object URL of the bytes, valid until released. */
  url: string;
  release(): void;
}

/**
 * Loads an asset as an image the page can show. Until released, the load is listed for
 * sign-out, which cancels it and frees its memory.
 */
export async function loadAssetImage(
  workspaceId: string,
  assetId: string,
  variant: AssetVariant,
): Promise<AssetImage> {
  const controller = new AbortController();
  let url: string | null = null;
  const free = () => {
    controller.abort();
    if (url) URL.revokeObjectURL(url);
    url = null;
  };
  const unregister = registerImageLoad(free);
  try {
    const blob = await fetchAsset(workspaceId, assetId, variant, controller.signal);
    if (controller.signal.aborted) throw controller.signal.reason;
    url = URL.createObjectURL(blob);
    return {
      url,
      release() {
        unregister();
        free();
      },
    };
  } catch (error) {
    unregister();
    throw error;
  }
}

import { type AuthHeaders, getAuthHeaders, refreshAuthHeaders } from '../auth/auth-headers';
import { apiUrl } from './config';
import { ApiRequestError, networkError } from './errors';

export const SESSION_EXPIRED_EVENT = 'tovira:session-expired';

export interface RequestOptions {
  method?: string;
  body?: unknown;
  headers?: Record<string, string>;
  signal?: AbortSignal;
  /** HTTP caching; API answers are never cached ("no-store"), asset bytes may be. */
  cache?: RequestCache;
}

export interface Download {
  blob: Blob;
  fileName: string | null;
}

function isAbort(error: unknown, signal?: AbortSignal): boolean {
  return (error instanceof DOMException && error.name === 'AbortError') || !!signal?.aborted;
}

async function send(path: string, options: RequestOptions, auth: AuthHeaders): Promise<Response> {
  const hasBody = options.body !== undefined;
  try {
    return await fetch(apiUrl(path), {
      method: options.method ?? 'GET',
      headers: {
        ...(hasBody ? { 'Content-Type': 'application/json' } : {}),
        ...auth,
        ...options.headers,
      },
      body: hasBody ? JSON.stringify(options.body) : undefined,
      signal: options.signal,
      cache: options.cache ?? 'no-store',
      credentials: 'omit',
    });
  } catch (error) {
    if (isAbort(error, options.signal)) throw error;
    throw networkError();
  }
}

/**
 * Sends with the auth headers; a 401 gets one retry with refreshed headers. With
 * `signalExpiry`, a 401 that survives the retry tells the window the session is over. A
 * refresh that failed (rather than found the session over) fails the request as one that
 * could not reach the server: the session may well still be good.
 */
export async function sendAuthenticated(
  path: string,
  options: RequestOptions,
  signalExpiry: boolean,
): Promise<Response> {
  let response = await send(path, options, await getAuthHeaders());
  if (response.status !== 401) return response;
  let refreshed;
  try {
    refreshed = await refreshAuthHeaders();
  } catch {
    throw networkError();
  }
  if (refreshed) response = await send(path, options, refreshed);
  if (response.status === 401 && signalExpiry) {
    window.dispatchEvent(new Event(SESSION_EXPIRED_EVENT));
  }
  return response;
}

function text(value: unknown): string | undefined {
  return typeof value === 'string' && value !== '' ? value : undefined;
}

export async function failure(response: Response): Promise<ApiRequestError> {
  let body: unknown = null;
  try {
    body = await response.json();
  } catch {
    // An unreadable error body counts as none.
  }
  const error =
    body &&
    typeof body === 'object' &&
    'error' in body &&
    body.error &&
    typeof body.error === 'object'
      ? (body.error as Record<string, unknown>)
      : {};
  return new ApiRequestError(
    response.status,
    text(error.code) ?? 'INTERNAL',
    text(error.message) ?? `A API respondeu com status ${response.status}.`,
    text(error.requestId) ?? response.headers.get('x-request-id') ?? undefined,
    error.details,
  );
}

async function result<T>(response: Response): Promise<T> {
  if (!response.ok) throw await failure(response);
  if (response.status === 204) return undefined as T;
  return (await response.json()) as T;
}

export async function apiRequest<T = unknown>(path: string, options: RequestOptions = {}) {
  return result<T>(await sendAuthenticated(path, options, true));
}

export async function publicRequest<T = unknown>(path: string, options: RequestOptions = {}) {
  return result<T>(await send(path, options, {}));
}

export function fileNameFrom(disposition: string | null): string | null {
  const match = disposition?.match(/filename="([^"]*)"/i);
  return match ? match[1] : null;
}

async function download(response: Response): Promise<Download> {
  if (!response.ok) throw await failure(response);
  return {
    blob: await response.blob(),
    fileName: fileNameFrom(response.headers.get('content-disposition')),
  };
}

export async function apiDownload(path: string, options: RequestOptions = {}): Promise<Download> {
  return download(await sendAuthenticated(path, options, false));
}

/** The account's archive: a download with the API's own 401 handling, session expiry included. */
export async function downloadAccountArchive(signal?: AbortSignal): Promise<Download> {
  return download(await sendAuthenticated('/account/export/archive', { signal }, true));
}

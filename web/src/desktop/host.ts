export type Unlisten = () => void;

/** What a listener receives from the host: the event's name and its JSON payload (null when none). */
export interface HostEvent {
  event: string;
  payload: unknown;
}

/**
 * The object the desktop host places on every window before any page script runs.
 * A refused call rejects with the host's message as a plain string, not an Error.
 */
export interface ToviraHost {
  invoke(name: string, args?: Record<string, unknown>): Promise<unknown>;
  listen(event: string, handler: (message: HostEvent) => void): Promise<Unlisten>;
  emit(event: string, payload?: unknown): Promise<void>;
  emitTo(label: string, event: string, payload?: unknown): Promise<void>;
}

declare global {
  interface Window {
    __TOVIRA_HOST__?: ToviraHost;
  }
}

export function isDesktopHost(): boolean {
  return typeof window !== 'undefined' && '__TOVIRA_HOST__' in window;
}

export function requireHost(): ToviraHost {
  const host = isDesktopHost() ? window.__TOVIRA_HOST__ : undefined;
  if (!host) throw new Error('O host do Tovira Desktop não está disponível.');
  return host;
}

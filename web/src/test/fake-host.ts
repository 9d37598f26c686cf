import type { ToviraHost } from '../desktop/host';

type Handler = (args: Record<string, unknown>) => unknown;

export interface FakeHost {
  calls: { name: string; args: Record<string, unknown> }[];
  callsOf(name: string): Record<string, unknown>[];
  emit(event: string, payload?: unknown): void;
  listeners: Map<string, Set<(payload: unknown) => void>>;
}

/** Installs a scripted host; a handler may return a value, a promise, or throw to reject. */
export function installFakeHost(handlers: Record<string, Handler | unknown> = {}): FakeHost {
  const calls: FakeHost['calls'] = [];
  const listeners: FakeHost['listeners'] = new Map();
  const host: ToviraHost = {
    async invoke(name, args = {}) {
      calls.push({ name, args });
      const handler = handlers[name];
      return typeof handler === 'function' ? (handler as Handler)(args) : (handler ?? null);
    },
    async listen(event, handler) {
      const set = listeners.get(event) ?? new Set();
      set.add(handler);
      listeners.set(event, set);
      return () => set.delete(handler);
    },
    async emit() {},
    async emitTo() {},
  };
  window.__TOVIRA_HOST__ = host;
  return {
    calls,
    listeners,
    callsOf: (name) => calls.filter((call) => call.name === name).map((call) => call.args),
    emit: (event, payload = null) => listeners.get(event)?.forEach((listener) => listener(payload)),
  };
}

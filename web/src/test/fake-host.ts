import {
  type DesktopModel,
  SERVICE_PREFIX,
  createDesktopModel,
  decodeArgs,
  hostEventMessage,
  isCommand,
  notAllowed,
  notFound,
  rejectionText,
  serviceAllowed,
} from '../../e2e/lib/host-wire.mjs';
import type { HostEvent, ToviraHost } from '../desktop/host';

type Handler = (args: Record<string, unknown>) => unknown;
type Listener = (message: HostEvent) => void;

export interface FakeHost {
  /** Every call, the bridge's own event subscriptions ("plugin:event|…") included. */
  calls: { name: string; args: Record<string, unknown> }[];
  callsOf(name: string): Record<string, unknown>[];
  /** Delivers an event from the host to this window's listeners. */
  emit(event: string, payload?: unknown): void;
  listeners: Map<string, Set<Listener>>;
  /** The desktop state behind the commands that have no scripted handler. */
  model: DesktopModel;
  /** Holds the calls of `name` made from now on until the returned release, then answers them. */
  hold(name: string): () => void;
}

/**
 * Installs a scripted host that speaks as the real one: arguments are checked and
 * refused with the host's texts, unknown names are not found, rejections are plain
 * strings, listeners get {event, payload}. A handler may return a value or a promise,
 * or throw to reject. Desktop commands without a handler behave as the host's (pending
 * document, settings, search window); the others answer null.
 */
export function installFakeHost(
  handlers: Record<string, Handler | unknown> = {},
  { label = 'main' }: { label?: string } = {},
): FakeHost {
  const calls: FakeHost['calls'] = [];
  const listeners: FakeHost['listeners'] = new Map();
  const held = new Map<string, Promise<void>>();

  const deliver = (event: string, payload: unknown) => {
    const message = hostEventMessage(event, payload);
    for (const listener of [...(listeners.get(event) ?? [])]) listener({ ...message });
  };

  const desktop = createDesktopModel((target, event, payload) => {
    if (target === label) deliver(event, payload);
  });

  const service = (name: string, args: Record<string, unknown>) => {
    const event = String(args.event);
    if (name === 'plugin:event|emit') deliver(event, args.payload);
    if (name === 'plugin:event|emit_to' && args.target === label) deliver(event, args.payload);
    return null;
  };

  async function answer(name: string, sent: Record<string, unknown>): Promise<unknown> {
    let args = sent;
    if (name.startsWith(SERVICE_PREFIX)) {
      if (!serviceAllowed(name, label)) throw notAllowed(name);
      if (!(name in handlers)) return service(name, args);
    } else if (!isCommand(name)) {
      throw notFound(name);
    } else {
      const decoded = decodeArgs(name, args);
      if (decoded.error !== undefined) throw decoded.error;
      args = decoded.args;
    }
    if (name in handlers) {
      const handler = handlers[name];
      return typeof handler === 'function' ? (handler as Handler)(args) : (handler ?? null);
    }
    return desktop.answers[name]?.(args, label) ?? null;
  }

  const invoke: ToviraHost['invoke'] = async (name, args = {}) => {
    calls.push({ name, args });
    try {
      await held.get(name);
      return await answer(name, args);
    } catch (error) {
      throw rejectionText(error);
    }
  };

  const host: ToviraHost = {
    invoke,
    async listen(event, handler) {
      await invoke('plugin:event|listen', { event });
      const set = listeners.get(event) ?? new Set();
      const entry: Listener = (message) => handler(message);
      set.add(entry);
      listeners.set(event, set);
      return () => {
        if (set.delete(entry)) void invoke('plugin:event|unlisten', { event }).catch(() => {});
      };
    },
    async emit(event, payload) {
      await invoke('plugin:event|emit', { event, payload: payload ?? null });
    },
    async emitTo(target, event, payload) {
      await invoke('plugin:event|emit_to', { target, event, payload: payload ?? null });
    },
  };
  window.__TOVIRA_HOST__ = host;
  return {
    calls,
    listeners,
    model: desktop.model,
    callsOf: (name) => calls.filter((call) => call.name === name).map((call) => call.args),
    emit: deliver,
    hold(name) {
      let release!: () => void;
      held.set(name, new Promise((resolve) => (release = resolve)));
      return () => {
        held.delete(name);
        release();
      };
    },
  };
}

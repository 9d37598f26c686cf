// A scripted stand-in for the desktop host at the bridge boundary, speaking as the real
// host does (host-wire.mjs): arguments checked with the host's texts, refusals as plain
// strings, events delivered to the pages whose window label they name, as {event, payload}.
// Sign-in commands answer with real tokens from the local identity provider; the desktop
// commands run on a small model of the host's state, closing and opening sticky note pages
// as the host closes and opens their windows; every call is recorded.
import { signIn } from '../../../devstack/lib/login-client.js';
import {
  SERVICE_PREFIX,
  createDesktopModel,
  decodeArgs,
  hostEventMessage,
  isCommand,
  labelOf,
  notAllowed,
  notFound,
  rejectionText,
  serviceAllowed,
  stickyNotePath,
} from './host-wire.mjs';
import { baseUrl } from './browser.mjs';

const HOST_EVENT = 'tovira:host-event';

// The page side mirrors the real bridge's: the same object, events arrive as DOM events
// carrying {event, payload} as JSON, and subscribing goes through the event service.
const PAGE_SIDE = `(() => {
  if (window.__TOVIRA_HOST__) return;
  const listeners = new Map();
  const invoke = async (name, args) => {
    const answer = await window.__e2eHostInvoke(name, args === undefined ? {} : args);
    if ('error' in answer) throw answer.error;
    return answer.value;
  };
  document.addEventListener(${JSON.stringify(HOST_EVENT)}, (e) => {
    let m;
    try { m = JSON.parse(e.detail); } catch { return; }
    for (const handler of [...(listeners.get(m.event) ?? [])]) {
      try { handler({ event: m.event, payload: m.payload }); } catch (err) { console.error(err); }
    }
  });
  const listen = async (event, handler) => {
    await invoke('plugin:event|listen', { event });
    if (!listeners.has(event)) listeners.set(event, new Set());
    const entry = (message) => handler(message);
    listeners.get(event).add(entry);
    return () => {
      const set = listeners.get(event);
      if (!set || !set.delete(entry)) return;
      invoke('plugin:event|unlisten', { event }).catch(() => {});
    };
  };
  const host = Object.freeze({
    invoke,
    listen,
    emit: (event, payload) => invoke('plugin:event|emit', { event, payload: payload ?? null }),
    emitTo: (target, event, payload) =>
      invoke('plugin:event|emit_to', { target, event, payload: payload ?? null }),
  });
  Object.defineProperty(window, '__TOVIRA_HOST__', { value: host, enumerable: false });
})();`;

function userOf(tokens) {
  const claims = JSON.parse(Buffer.from(tokens.id_token.split('.')[1], 'base64url').toString());
  return { sub: claims.sub, name: claims.name ?? null, email: claims.email ?? null, picture: null };
}

export class HostStandIn {
  calls = [];
  session = null;
  /** When set, the next access tokens handed out are ones the API refuses, until a refresh. */
  staleAccessToken = false;
  /** When set, a refresh hands out a refused token too, as if the session had ended elsewhere. */
  refreshRefused = false;
  /** Answers of service operations by name ("plugin:updater|check"), each given the args. */
  services = {};
  #context = null;
  #desktop;

  constructor(account) {
    this.account = account;
    this.#desktop = createDesktopModel(
      (label, event, payload) => {
        void this.emitTo(label, event, payload);
      },
      {
        destroy: (label) => this.#destroy(label),
        openSticky: (record) => this.#openSticky(record),
      },
    );
  }

  /** The host's desktop state: pending document, settings, search window, sticky notes. */
  get desktop() {
    return this.#desktop.model;
  }

  callsOf(name) {
    return this.calls.filter((call) => call.name === name).map((call) => call.args);
  }

  /** Sends an event to every open page whose window label is `label`, as the host does. */
  async emitTo(label, event, payload = null) {
    const detail = JSON.stringify(hostEventMessage(event, payload));
    const pages = (this.#context?.pages() ?? []).filter((page) => labelOf(page.url()) === label);
    await Promise.all(
      pages.map((page) =>
        page
          .evaluate(
            ([name, text]) => document.dispatchEvent(new CustomEvent(name, { detail: text })),
            [HOST_EVENT, detail],
          )
          .catch(() => {}),
      ),
    );
  }

  #pagesOf(label) {
    return (this.#context?.pages() ?? []).filter((page) => labelOf(page.url()) === label);
  }

  // The host destroys a window, the page in it with no chance to run on; here the page
  // closes once the call that asked for it has had its answer.
  #destroy(label) {
    const pages = this.#pagesOf(label);
    setTimeout(() => pages.forEach((page) => page.close().catch(() => {})), 0);
  }

  // A new sticky note window: a new page of the same browser.
  async #openSticky(record) {
    if (!this.#context) return;
    const page = await this.#context.newPage();
    await page.goto(`${baseUrl()}${stickyNotePath(record)}`).catch(() => {});
  }

  async #signIn() {
    const tokens = await signIn(this.account);
    this.session = { tokens, user: userOf(tokens) };
  }

  async #auth(name) {
    switch (name) {
      case 'desktop_auth_session':
        return this.session && { user: this.session.user };
      case 'desktop_auth_login':
        await this.#signIn();
        return { user: this.session.user };
      case 'desktop_auth_access_token':
        if (!this.session) return null;
        return this.staleAccessToken ? 'stale-token' : this.session.tokens.access_token;
      case 'desktop_auth_refresh':
        if (!this.session) return null;
        if (this.refreshRefused) return 'stale-token';
        await this.#signIn();
        this.staleAccessToken = false;
        return this.session.tokens.access_token;
      case 'desktop_auth_logout':
        this.session = null;
        return null;
      default:
        return undefined;
    }
  }

  async #service(name, args, label) {
    if (!serviceAllowed(name, label)) throw notAllowed(name);
    if (name in this.services) return this.services[name](args, label);
    if (name === 'plugin:event|emit') {
      for (const page of new Set((this.#context?.pages() ?? []).map((p) => labelOf(p.url())))) {
        await this.emitTo(page, args.event, args.payload);
      }
    }
    if (name === 'plugin:event|emit_to') await this.emitTo(args.target, args.event, args.payload);
    if (name.startsWith('plugin:event|')) return null;
    throw notFound(name);
  }

  async #answer(name, sent, label) {
    if (name.startsWith(SERVICE_PREFIX)) return this.#service(name, sent, label);
    if (!isCommand(name)) throw notFound(name);
    const { args, error } = decodeArgs(name, sent);
    if (error !== undefined) throw error;
    const auth = await this.#auth(name);
    if (auth !== undefined) return auth;
    const answer = this.#desktop.answers[name];
    return answer ? answer(args, label) : null;
  }

  /** Answers one call as the host would for a window with `label`. */
  async handle(name, args, label = 'main') {
    this.calls.push({ name, args });
    try {
      return { value: await this.#answer(name, args ?? {}, label) };
    } catch (error) {
      return { error: rejectionText(error) };
    }
  }

  /** Installs the stand-in in a browser context before any page script runs. */
  async install(context) {
    this.#context = context;
    await context.exposeBinding('__e2eHostInvoke', (source, name, args) =>
      this.handle(name, args, labelOf(source.page.url())),
    );
    await context.addInitScript({ content: PAGE_SIDE });
  }
}

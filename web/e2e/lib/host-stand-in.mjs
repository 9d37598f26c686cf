// A scripted stand-in for the desktop host at the bridge boundary. Sign-in commands
// answer with real tokens from the local identity provider; every call is recorded.
import { signIn } from '../../../devstack/lib/login-client.js';

const PAGE_SIDE = `(() => {
  const listeners = new Map();
  window.__TOVIRA_HOST__ = {
    async invoke(name, args) {
      const answer = await window.__e2eHostInvoke(name, args ?? {});
      if ('error' in answer) throw new Error(answer.error);
      return answer.value;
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

  constructor(account) {
    this.account = account;
  }

  callsOf(name) {
    return this.calls.filter((call) => call.name === name).map((call) => call.args);
  }

  async #signIn() {
    const tokens = await signIn(this.account);
    this.session = { tokens, user: userOf(tokens) };
  }

  async #answer(name) {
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
        return null;
    }
  }

  async handle(name, args) {
    this.calls.push({ name, args });
    try {
      return { value: await this.#answer(name) };
    } catch (error) {
      return { error: error instanceof Error ? error.message : String(error) };
    }
  }

  /** Installs the stand-in in a browser context before any page script runs. */
  async install(context) {
    await context.exposeBinding('__e2eHostInvoke', (_source, name, args) =>
      this.handle(name, args),
    );
    await context.addInitScript({ content: PAGE_SIDE });
  }
}

import { HostStandIn } from './host-stand-in.mjs';
import { openBrowser } from './browser.mjs';

export const ANA = { email: 'ana@tovira.test', password: 'tovira123' };
export const BRUNO = { email: 'bruno@tovira.test', password: 'tovira123' };

/** A browser with the host stand-in, signed in already when `signedIn` is set. */
export async function startSession(t, account, { signedIn = false } = {}) {
  const host = new HostStandIn(account);
  if (signedIn) await host.handle('desktop_auth_login', {});
  host.calls.length = 0;
  const browser = await openBrowser(host);
  t.after(() => browser.close());
  return { host, page: browser.page, errors: browser.errors, browser };
}

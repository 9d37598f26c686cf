import { desktopAuthAccessToken, desktopAuthRefresh } from '../desktop/auth-commands';
import type { AuthHeaderProvider } from './auth-headers';

const bearer = (token: string) => ({ Authorization: `Bearer ${token}` });

/** Auth headers from the host's session: a failing token request sends the request without one. */
export const desktopHeaderProvider: AuthHeaderProvider = {
  async getHeaders() {
    try {
      const token = await desktopAuthAccessToken();
      return token ? bearer(token) : {};
    } catch {
      return {};
    }
  },
  // The host answers null only for a session that is over; a failed refresh (the provider
  // out of reach a moment) is passed on, so that it fails the request instead of signing out.
  async refresh() {
    const token = await desktopAuthRefresh();
    return token ? bearer(token) : null;
  },
};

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
  async refresh() {
    try {
      const token = await desktopAuthRefresh();
      return token ? bearer(token) : null;
    } catch {
      return null;
    }
  },
};

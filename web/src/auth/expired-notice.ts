// Why the window went to the login page, kept across that one navigation: the page loads
// anew there and would otherwise not know the session had expired.
const KEY = 'tovira:desktop:session-expired';

export function rememberSessionExpired(): void {
  try {
    window.sessionStorage.setItem(KEY, '1');
  } catch {
    // Without storage the login page simply gives no reason.
  }
}

/** Whether the session had expired before this load; asking forgets it. */
export function takeSessionExpired(): boolean {
  try {
    const expired = window.sessionStorage.getItem(KEY) !== null;
    window.sessionStorage.removeItem(KEY);
    return expired;
  } catch {
    return false;
  }
}

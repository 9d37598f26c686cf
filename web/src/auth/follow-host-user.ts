import { useCallback, useEffect } from 'react';
import { desktopAuthSession } from '../desktop/auth-commands';
import { reloadWindow } from '../ui/window-location';
import { useAuth } from './auth-context';
import { userFromSession } from './session-user';

/**
 * For a window that is loaded once and then kept (quick search, sticky notes): a sign-in or
 * sign-out made in another window reaches it only through the host. Whenever the returned
 * check runs (and whenever the window gets the focus), the host's user is compared with the
 * one the page shows; when they differ, the page loads again as the host's user.
 */
export function useFollowHostUser(): () => void {
  const { isLoading, user } = useAuth();
  const shown = isLoading ? undefined : (user?.sub ?? null);
  const check = useCallback(() => {
    if (shown === undefined) return;
    desktopAuthSession().then(
      (view) => {
        if ((userFromSession(view)?.sub ?? null) !== shown) reloadWindow();
      },
      () => {},
    );
  }, [shown]);
  useEffect(() => {
    window.addEventListener('focus', check);
    return () => window.removeEventListener('focus', check);
  }, [check]);
  return check;
}

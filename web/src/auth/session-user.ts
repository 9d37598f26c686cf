import type { AuthSessionView } from '../desktop/types';
import type { AuthUser } from './auth-context';

function present(value: unknown): string | undefined {
  return typeof value === 'string' && value !== '' ? value : undefined;
}

/** The page's own user built from the host's session view; none without a subject. */
export function userFromSession(view: AuthSessionView | null | undefined): AuthUser | null {
  const sub = present(view?.user?.sub);
  if (!view || !sub) return null;
  const user: AuthUser = { id: sub, sub };
  const name = present(view.user.name);
  const email = present(view.user.email);
  const picture = present(view.user.picture);
  if (name) user.name = name;
  if (email) user.email = email;
  if (picture) user.picture = picture;
  return user;
}

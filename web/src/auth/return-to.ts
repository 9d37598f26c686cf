const REFUSED_PREFIXES = ['/login', '/auth/callback'];

/**
 * The place to go back to after sign-in: a path of this origin only, never the
 * sign-in pages themselves; anything else is "/".
 */
export function safeReturnTo(
  value: string | null | undefined,
  base = window.location.href,
): string {
  if (!value || !value.startsWith('/') || value.startsWith('//')) return '/';
  let url: URL;
  let here: URL;
  try {
    here = new URL(base);
    url = new URL(value, here);
  } catch {
    return '/';
  }
  // Custom schemes have opaque origins, so compare scheme and host instead.
  if (url.protocol !== here.protocol || url.host !== here.host) return '/';
  const path = `${url.pathname}${url.search}${url.hash}`;
  const refused = [value, path].some((candidate) =>
    REFUSED_PREFIXES.some((prefix) => candidate.startsWith(prefix)),
  );
  return refused || path.startsWith('//') ? '/' : path;
}

/** The login page's address that brings the user back to `path` after sign-in. */
export function loginLocation(path: string, base = window.location.href): string {
  return `/login?returnTo=${encodeURIComponent(safeReturnTo(path, base))}`;
}

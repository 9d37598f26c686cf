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

export function loginLocation(current: Location = window.location): string {
  const returnTo = safeReturnTo(
    `${current.pathname}${current.search}${current.hash}`,
    current.href,
  );
  return `/login?returnTo=${encodeURIComponent(returnTo)}`;
}

export type AuthHeaders = Record<string, string>;

export interface AuthHeaderProvider {
  getHeaders(): Promise<AuthHeaders>;
  refresh(): Promise<AuthHeaders | null>;
}

let registered: AuthHeaderProvider | null = null;

/** Registers the one provider; the returned operation removes it only while it is still registered. */
export function registerAuthHeaderProvider(provider: AuthHeaderProvider): () => void {
  registered = provider;
  return () => {
    if (registered === provider) registered = null;
  };
}

export async function getAuthHeaders(): Promise<AuthHeaders> {
  return registered ? registered.getHeaders() : {};
}

let refreshing: { provider: AuthHeaderProvider; headers: Promise<AuthHeaders | null> } | null =
  null;

/**
 * Requests that meet a 401 together share one refresh: each refresh of the host's session
 * rotates its refresh token, one after another. Once it has settled, the next 401 starts anew.
 */
export function refreshAuthHeaders(): Promise<AuthHeaders | null> {
  const provider = registered;
  if (!provider) return Promise.resolve(null);
  if (refreshing?.provider === provider) return refreshing.headers;
  const entry = { provider, headers: Promise.resolve().then(() => provider.refresh()) };
  refreshing = entry;
  const settled = () => {
    if (refreshing === entry) refreshing = null;
  };
  entry.headers.then(settled, settled);
  return entry.headers;
}

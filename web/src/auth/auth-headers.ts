export type AuthHeaders = Record<string, string>;

export interface AuthHeaderProvider {
  getHeaders(): Promise<AuthHeaders>;
  refresh(): Promise<AuthHeaders | null>;
}

// One object per registration: the app registers the same provider for every user, so the
// provider alone cannot tell one signed-in user's registration from the next.
interface Registration {
  provider: AuthHeaderProvider;
}

let registered: Registration | null = null;

/** Registers the one provider; the returned operation removes it only while it is still registered. */
export function registerAuthHeaderProvider(provider: AuthHeaderProvider): () => void {
  const registration = { provider };
  registered = registration;
  return () => {
    if (registered === registration) registered = null;
  };
}

export async function getAuthHeaders(): Promise<AuthHeaders> {
  return registered ? registered.provider.getHeaders() : {};
}

let refreshing: { registration: Registration; headers: Promise<AuthHeaders | null> } | null = null;

/**
 * Requests that meet a 401 together share one refresh: each refresh of the host's session
 * rotates its refresh token, one after another. Once it has settled, the next 401 starts anew.
 */
export function refreshAuthHeaders(): Promise<AuthHeaders | null> {
  const registration = registered;
  if (!registration) return Promise.resolve(null);
  if (refreshing?.registration === registration) return refreshing.headers;
  const entry = {
    registration,
    headers: Promise.resolve().then(() => registration.provider.refresh()),
  };
  refreshing = entry;
  const settled = () => {
    if (refreshing === entry) refreshing = null;
  };
  entry.headers.then(settled, settled);
  return entry.headers;
}

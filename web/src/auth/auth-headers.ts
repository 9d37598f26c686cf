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

export async function refreshAuthHeaders(): Promise<AuthHeaders | null> {
  return registered ? registered.refresh() : null;
}

import { describe, expect, it } from 'vitest';
import { getAuthHeaders, refreshAuthHeaders, registerAuthHeaderProvider } from './auth-headers';

const provider = (token: string) => ({
  getHeaders: async () => ({ Authorization: `Bearer ${token}` }),
  refresh: async () => ({ Authorization: `Bearer ${token}-2` }),
});

describe('auth header registry', () => {
  it('gives no headers and no refresh without a provider', async () => {
    await expect(getAuthHeaders()).resolves.toEqual({});
    await expect(refreshAuthHeaders()).resolves.toBeNull();
  });

  it('a stale removal leaves the newer provider in place', async () => {
    const removeFirst = registerAuthHeaderProvider(provider('a'));
    const removeSecond = registerAuthHeaderProvider(provider('b'));
    removeFirst();
    await expect(getAuthHeaders()).resolves.toEqual({ Authorization: 'Bearer b' });
    await expect(refreshAuthHeaders()).resolves.toEqual({ Authorization: 'Bearer b-2' });
    removeSecond();
    await expect(getAuthHeaders()).resolves.toEqual({});
  });
});

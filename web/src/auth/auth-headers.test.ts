import { describe, expect, it } from 'vitest';
import {
  type AuthHeaderProvider,
  type AuthHeaders,
  getAuthHeaders,
  refreshAuthHeaders,
  registerAuthHeaderProvider,
} from './auth-headers';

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

  // The app registers one provider object for every user: what tells users apart is the
  // registration, as a sign-out removes it and the next sign-in registers it again.
  describe('with the same provider registered again for the next user', () => {
    const hostSession = () => {
      const answers: Array<(headers: AuthHeaders | null) => void> = [];
      const shared: AuthHeaderProvider = {
        getHeaders: async () => ({}),
        refresh: () => new Promise((resolve) => answers.push(resolve)),
      };
      return { shared, answers };
    };

    it('a refresh still under way for the earlier user is not shared with the next', async () => {
      const { shared, answers } = hostSession();
      const removeA = registerAuthHeaderProvider(shared);
      const forA = refreshAuthHeaders();
      await Promise.resolve();
      removeA();
      const removeB = registerAuthHeaderProvider(shared);
      const forB = refreshAuthHeaders();
      await Promise.resolve();
      expect(answers).toHaveLength(2);
      answers[0](null);
      answers[1]({ Authorization: 'Bearer b' });
      await expect(forA).resolves.toBeNull();
      await expect(forB).resolves.toEqual({ Authorization: 'Bearer b' });
      removeB();
    });

    it("the earlier registration's late removal leaves the next one in place", async () => {
      const shared = provider('shared');
      const removeA = registerAuthHeaderProvider(shared);
      const removeB = registerAuthHeaderProvider(shared);
      removeA();
      await expect(getAuthHeaders()).resolves.toEqual({ Authorization: 'Bearer shared' });
      removeB();
      await expect(getAuthHeaders()).resolves.toEqual({});
    });
  });
});

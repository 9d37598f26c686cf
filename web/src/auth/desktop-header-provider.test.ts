import { describe, expect, it } from 'vitest';
import { installFakeHost } from '../test/fake-host';
import { desktopHeaderProvider } from './desktop-header-provider';

describe('desktop auth header provider', () => {
  it.each([
    ['a token gives its header', 'fresh', { Authorization: 'Bearer fresh' }],
    ['null (the session is over) gives null', null, null],
  ])('refresh: %s', async (_name, answer, expected) => {
    installFakeHost({ desktop_auth_refresh: answer });
    await expect(desktopHeaderProvider.refresh()).resolves.toEqual(expected);
  });

  it('refresh passes a failure on instead of calling the session over', async () => {
    installFakeHost({
      desktop_auth_refresh: () => {
        throw new Error('Sua sessão expirou. Entre novamente.');
      },
    });
    await expect(desktopHeaderProvider.refresh()).rejects.toBeTruthy();
  });

  it('getHeaders sends the request without a token when the host fails', async () => {
    installFakeHost({
      desktop_auth_access_token: () => {
        throw new Error('down');
      },
    });
    await expect(desktopHeaderProvider.getHeaders()).resolves.toEqual({});
  });
});

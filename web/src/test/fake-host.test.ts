import { describe, expect, it } from 'vitest';
import { HOST_CONTRACT } from '../../e2e/lib/host-contract.mjs';
import { installFakeHost } from './fake-host';

// The same cases run against the browser tests' stand-in and the real host (e2e).
describe('the unit tests’ host speaks as the real host', () => {
  it.each(HOST_CONTRACT.map((contractCase) => [contractCase.name, contractCase] as const))(
    '%s',
    async (_name, contractCase) => {
      installFakeHost();
      await expect(contractCase.run(window.__TOVIRA_HOST__)).resolves.toEqual(
        contractCase.expected,
      );
    },
  );

  it('refuses service operations the window is not granted', async () => {
    installFakeHost({}, { label: 'desktop-search' });
    await expect(window.__TOVIRA_HOST__?.invoke('plugin:updater|check')).rejects.toBe(
      'Command plugin:updater|check not allowed by ACL',
    );
  });
});

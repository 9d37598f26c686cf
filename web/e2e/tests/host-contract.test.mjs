// The host stand-in of these tests against the contract cases that the real host passes
// too (e2e/host/contract.test.mjs).
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { baseUrl } from '../lib/browser.mjs';
import { HOST_CONTRACT, caseSource } from '../lib/host-contract.mjs';
import { ANA, startSession } from '../lib/session.mjs';

test('the stand-in speaks as the real host', async (t) => {
  const { page } = await startSession(t, ANA);
  await page.goto(`${baseUrl()}/robots.txt`);
  for (const contractCase of HOST_CONTRACT) {
    await t.test(contractCase.name, async () => {
      assert.deepEqual(await page.evaluate(caseSource(contractCase)), contractCase.expected);
    });
  }
});

// The real host against the contract cases that the web tests' host stand-ins pass too
// (web/e2e/lib/host-contract.mjs), so the stand-ins cannot drift from what the host speaks.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { HOST_CONTRACT, caseSource } from "../../web/e2e/lib/host-contract.mjs";
import { drive, switchToSignedOutMain } from "./harness.mjs";

describe("the host's wire contract, as the main window meets it", () => {
  let session;
  before(async () => {
    session = await drive();
    await switchToSignedOutMain(session.driver);
  });
  after(async () => session?.quit());

  for (const contractCase of HOST_CONTRACT) {
    it(contractCase.name, async () => {
      const observed = await session.driver.executeAsyncScript(
        `const done = arguments[arguments.length - 1];
         Promise.resolve(${caseSource(contractCase)}).then(
           (value) => done({ value }), (error) => done({ thrown: String(error) }));`,
      );
      assert.deepEqual(observed, { value: contractCase.expected });
    });
  }
});

// A document handed to the real host's main window through its real events.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { eventually, invokeInPage, sleep, switchToPage } from "../host/harness.mjs";
import { ORIGIN, signedInHost, urlOf } from "./session.mjs";

const ANA = { email: "ana@tovira.test", password: "tovira123" };

describe("document hand-off to the main window", () => {
  let session;
  before(async () => {
    session = await signedInHost(ANA);
  });
  after(async () => session?.quit());

  async function handOff(documentId) {
    const { driver } = session;
    await switchToPage(driver, "/index.html");
    assert.deepEqual(await invokeInPage(driver, "show_desktop_search"), { value: null });
    await switchToPage(driver, "/desktop-search.html");
    const answer = await invokeInPage(driver, "open_desktop_document", {
      workspaceId: "ws-produto", documentId,
    });
    assert.deepEqual(answer, { value: null });
  }

  it("a document chosen in the quick search window opens in the main page", async () => {
    const { driver } = session;
    await handOff("doc-roteiro");
    await eventually(async () => (await urlOf(driver, "/index.html")).endsWith(
      "/w/ws-produto/d/doc-roteiro"), "the main page to open the document");
  });

  it("a document handed over before the main page listened is taken once when it does", async () => {
    const { driver } = session;
    await switchToPage(driver, "/index.html");
    await driver.get(`${ORIGIN}/termos`);  // outside the signed-in shell: nobody listens here
    await handOff("doc-caderno");
    await sleep(500);
    assert.ok((await urlOf(driver, "/index.html")).endsWith("/termos"), "no listener yet");

    await driver.get(`${ORIGIN}/w/ws-produto`);
    await eventually(async () => (await urlOf(driver, "/index.html")).endsWith(
      "/w/ws-produto/d/doc-caderno"), "the main page to take the pending document");
    assert.deepEqual(await invokeInPage(driver, "take_pending_desktop_document"), { value: null });

    await driver.get(`${ORIGIN}/w/ws-produto`);
    await sleep(1500);
    assert.ok((await urlOf(driver, "/index.html")).endsWith("/w/ws-produto"),
              "a reload finds nothing pending");
  });
});

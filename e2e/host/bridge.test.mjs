// Pages driven through WebKitWebDriver: the bridge answers the app's own pages only.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { createServer } from "node:http";
import {
  drive, invokeInPage, mappedFiles, switchToPage, switchToSignedOutMain,
} from "./harness.mjs";

describe("the bridge in the main window", () => {
  let session;
  let foreign;
  before(async () => {
    session = await drive();
    foreign = createServer((req, res) => {
      res.writeHead(200, { "content-type": "text/html" });
      res.end("<!doctype html><title>Elsewhere</title><p>foreign</p>");
    });
    await new Promise((r) => foreign.listen(0, "127.0.0.1", r));
  });
  after(async () => {
    await session?.quit();
    foreign?.close();
  });

  // First, before any test here could make a request: a start without a session needs no HTTP.
  it("loads the HTTP, TLS and zip libraries only when a request needs them", async () => {
    const { driver } = session;
    await switchToSignedOutMain(driver);
    const loaded = (pattern) => mappedFiles(session.hostPid()).filter((f) => pattern.test(f));
    assert.deepEqual(loaded(/\/lib(curl|zip|ssl|crypto|gnutls)[^/]*\.so/), []);
    // Nothing serves updates here; the check's answer does not matter, its request does.
    await invokeInPage(driver, "plugin:updater|check", {});
    assert.equal(loaded(/\/libcurl\.so/).length, 1);
  });

  it("replaces the splash written into the main page with the page's own view", async () => {
    const { driver } = session;
    await switchToSignedOutMain(driver);
    assert.deepEqual(
      await driver.executeScript(
        `return [document.querySelectorAll("[data-splash]").length,
                 document.querySelectorAll("#root button").length > 0];`),
      [0, true],
    );
  });

  it("rejects an unknown command with its name", async () => {
    const { driver } = session;
    await switchToSignedOutMain(driver);
    assert.deepEqual(await invokeInPage(driver, "nope", {}), {
      rejected: "Command nope not found",
    });
  });

  it("refuses service operations the window is not granted", async () => {
    const { driver } = session;
    await switchToSignedOutMain(driver);
    for (const name of ["plugin:window|start_dragging", "plugin:process|restart",
                        "plugin:opener|open_url"]) {
      assert.deepEqual(await invokeInPage(driver, name, {}), {
        rejected: `Command ${name} not allowed by ACL`,
      });
    }
  });

  it("lets only the quick search window drag itself", async (t) => {
    const { driver } = session;
    await switchToSignedOutMain(driver);
    const shown = await invokeInPage(driver, "show_desktop_search", {});
    if ("rejected" in shown) return t.skip(`no quick search window yet: ${shown.rejected}`);
    await switchToPage(driver, "/desktop-search.html");
    assert.deepEqual(await invokeInPage(driver, "plugin:window|start_dragging", {}),
                     { value: null });
    assert.deepEqual(await invokeInPage(driver, "hide_desktop_search", {}), { value: null });
  });

  it("gives a page of another origin no bridge, and the app's page gets it back", async () => {
    const { driver } = session;
    await switchToSignedOutMain(driver);
    const appUrl = await driver.getCurrentUrl();
    await driver.get(`http://127.0.0.1:${foreign.address().port}/`);
    assert.equal(await driver.getTitle(), "Elsewhere");
    assert.deepEqual(
      await driver.executeScript(
        "return [typeof window.__TOVIRA_HOST__, typeof window.webkit];"),
      ["undefined", "undefined"],
    );
    await driver.get(appUrl);
    assert.equal(await driver.executeScript("return typeof window.__TOVIRA_HOST__.invoke;"),
                 "function");
  });
});

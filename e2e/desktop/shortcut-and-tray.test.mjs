// The desktop card and the tray of the real host, signed in against the local stack: the card's
// shortcut field sets the key that toggles the quick search window, and the tray's "Nova nota
// adesiva" makes a page and opens it as a note.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { By } from "selenium-webdriver";
import { signIn } from "../../devstack/lib/login-client.js";
import { workspaceApi } from "../../web/e2e/lib/workspace-api.mjs";
import {
  activeWindow, appWindows, chooseFromTray, eventually, invokeInPage, labelledWindows, ownerOf,
  sh, startTray, switchToPage,
} from "../host/harness.mjs";
import { signedInHost, urlOf } from "./session.mjs";

const ANA = { email: "ana@tovira.test", password: "tovira123" };

describe("the desktop card and the tray", () => {
  let trayer;
  let session;
  before(async () => {
    trayer = await startTray();  // before the host, which looks for a tray once, at start
    session = await signedInHost(ANA);
  });
  after(async () => {
    await session?.quit();
    await trayer?.stop();
  });

  it("the card's shortcut field sets the key that toggles the quick search window", async () => {
    const { driver } = session;
    await driver.get(`${await urlOf(driver, "/index.html")}/account`);
    const field = await eventually(async () => {
      const [select] = await driver.findElements(By.css(".desktop-shortcut select"));
      return select && (await select.isEnabled()) ? select : null;
    }, "the shortcut field");
    await field.findElement(By.css('option[value="CommandOrControl+Shift+K"]')).click();
    await eventually(async () => (await invokeInPage(driver, "get_desktop_settings"))
      .value?.searchShortcut === "CommandOrControl+Shift+K", "the new shortcut to be set");

    await sh("xdotool", "key", "ctrl+shift+k");
    const search = await eventually(async () => (await appWindows()).search[0],
                                    "the quick search window to show");
    await eventually(async () => (await activeWindow()) === search, "it to take the focus");
    await sh("xdotool", "key", "ctrl+shift+k");
    await eventually(async () => (await appWindows()).search.length === 0, "it to hide again");
  });

  it("the tray's new note makes a page and opens it as a note", async () => {
    const { driver } = session;
    const [main] = (await appWindows()).main;
    assert.deepEqual(await labelledWindows(/^sticky-/), []);
    await chooseFromTray(await ownerOf(main), "Down", "Down");  // the second item
    await eventually(async () => (await labelledWindows(/^sticky-/)).length === 1, "a note window");
    await switchToPage(driver, "&pinned=0");
    const params = new URL(await driver.getCurrentUrl()).searchParams;
    const api = workspaceApi((await signIn(ANA)).access_token);
    const content = await api.read(params.get("workspaceId"), params.get("documentId"));
    assert.equal(typeof content.html, "string", JSON.stringify(content));
  });
});

// The quick search window and its global shortcut, pressed as the user would (xdotool).
import { describe, it } from "node:test";
import assert from "node:assert/strict";
import { dirname, join } from "node:path";
import {
  HOST_BIN, activeWindow, appWindows, drive, eventually, invokeInPage, sh, sleep, startHelper,
  switchToPage, switchToSignedOutMain, windowState,
} from "./harness.mjs";

const GRAB_BIN = process.env.TOVIRA_GRAB_KEY_BIN
  ?? join(dirname(HOST_BIN), "tests", "tovira_test_grab_key");

const searchWindow = async () => (await appWindows()).search[0] ?? null;
const mainWindow = async () => (await appWindows()).main[0] ?? null;

// Counts "desktop:search-opened" as the quick search page receives it (host events are DOM
// events of the page's document).
const COUNT_OPENED = `
  window.__opened = 0;
  document.addEventListener("tovira:host-event", (e) => {
    if (JSON.parse(e.detail).event === "desktop:search-opened") window.__opened++;
  });
  return document.readyState;`;

async function opened(driver) {
  await switchToPage(driver, "/desktop-search.html");
  return driver.executeScript("return window.__opened;");
}

async function press(keys) {
  await sh("xdotool", "key", keys);
}

async function settings(driver) {
  await switchToSignedOutMain(driver);
  return (await invokeInPage(driver, "get_desktop_settings")).value;
}

describe("quick search window", () => {
  it("Ctrl+Shift+Space toggles it, and its page hears every show", async () => {
    const session = await drive();
    const { driver } = session;
    try {
      const main = await eventually(mainWindow, "the main window");
      await switchToPage(driver, "/desktop-search.html");
      await eventually(async () => {
        try {
          return await driver.executeScript("return document.readyState") === "complete";
        } catch {
          return false;  // a document that is being replaced
        }
      }, "the quick search page");
      await driver.executeScript(COUNT_OPENED);
      assert.equal(await searchWindow(), null, "created hidden");

      await press("ctrl+shift+space");
      const search = await eventually(searchWindow, "the quick search window to show");
      await eventually(async () => (await activeWindow()) === search, "it to take the focus");
      assert.match(await windowState(search), /_NET_WM_STATE_ABOVE/);
      assert.equal(await opened(driver), 1);

      await press("ctrl+shift+space");
      await eventually(async () => (await searchWindow()) === null, "visible and focused: hides");
      await press("ctrl+shift+space");
      await eventually(async () => (await activeWindow()) === search, "shown and focused again");
      assert.equal(await opened(driver), 2);

      await sh("xdotool", "windowactivate", "--sync", main);
      assert.equal(await searchWindow(), search, "still shown behind the focus");
      await press("ctrl+shift+space");
      await eventually(async () => (await activeWindow()) === search, "focused instead of hidden");
      assert.equal(await searchWindow(), search);
      assert.equal(await opened(driver), 3);

    } finally {
      await session.quit();
    }
  });

  it("keys another X client holds are reported unavailable; the old shortcut keeps working",
     async () => {
    const holder = startHelper(GRAB_BIN, ["ctrl+shift", "k"]);
    const session = await drive();
    const { driver } = session;
    try {
      await eventually(async () => holder.lines.includes("grabbed"), "the other client's grab");
      await switchToSignedOutMain(driver);
      const refused = await invokeInPage(driver, "set_search_shortcut",
                                         { accelerator: "CommandOrControl+Shift+K" });
      assert.deepEqual(refused, { value: {
        searchShortcut: "CommandOrControl+Shift+Space", shortcutIssue: "unavailable",
        autostartEnabled: false,
      } });
      assert.deepEqual(await settings(driver), refused.value);
      await press("ctrl+shift+space");
      await eventually(searchWindow, "the old shortcut to open the quick search window");

      // Once the other client lets go, the new shortcut replaces the old one.
      await holder.stop();
      await switchToSignedOutMain(driver);
      assert.deepEqual(await invokeInPage(driver, "set_search_shortcut",
                                          { accelerator: "CommandOrControl+Shift+K" }),
                       { value: { searchShortcut: "CommandOrControl+Shift+K", shortcutIssue: null,
                                  autostartEnabled: false } });
      const search = await searchWindow();
      await sh("xdotool", "windowactivate", "--sync", search);
      await press("ctrl+shift+k");
      await eventually(async () => (await searchWindow()) === null, "the new shortcut to hide it");
      await press("ctrl+shift+space");
      await sleep(500);
      assert.equal(await searchWindow(), null, "the old shortcut is gone");
    } finally {
      await holder.stop();
      await session.quit();
    }
  });
});

// Sticky note windows of the real host: where the window manager left them, pinned above other
// windows, back after a restart; and the hand-off from a note to the main window.
import { describe, it } from "node:test";
import assert from "node:assert/strict";
import {
  activeWindow, appWindows, drive, eventually, exitOf, freshHome, geometry, invokeInPage,
  labelledWindows, launch, ownerOf, quitFromTray, sh, sleep, startTray, stopHost, switchToPage,
  switchToSignedOutMain, windowState,
} from "./harness.mjs";

async function noteWindows() {
  return labelledWindows(/^sticky-/);
}

// Opens the note from the main page and gives its X window, the one that was not there before.
async function openNote(driver, workspaceId, documentId) {
  const before = await noteWindows();
  await switchToSignedOutMain(driver);
  assert.deepEqual(await invokeInPage(driver, "open_sticky_note", { workspaceId, documentId }),
                   { value: null });
  return eventually(async () => (await noteWindows()).find((id) => !before.includes(id)),
                    `the window of ${documentId}`);
}

// Runs a command in a note's page that destroys the page's own window: no answer comes back,
// and the script returns before the window goes.
async function invokeClosingCall(driver, documentId, name, args) {
  await switchToPage(driver, `documentId=${documentId}&pinned=0`);
  await eventually(async () => {
    try {
      return await driver.executeScript("return document.readyState") === "complete";
    } catch {
      return false;  // the note's page is still being put in place
    }
  }, "the note's page");
  await driver.executeScript(`const [name, args] = arguments;
    setTimeout(() => window.__TOVIRA_HOST__.invoke(name, args).catch(() => {}), 0);`, name, args);
}

const near = (a, b) => Math.abs(a - b) <= 2;

describe("sticky note windows", () => {
  it("come back after a quit from the tray where they were, pinned as they were", async () => {
    const trayer = await startTray();
    const home = freshHome();
    let session;
    let host;
    try {
      session = await drive({ home });
      const { driver } = session;
      const kept = await openNote(driver, "ws-1", "nota-1");
      const closed = await openNote(driver, "ws-1", "nota-2");
      assert.doesNotMatch(await windowState(kept), /_NET_WM_STATE_ABOVE/);

      await sh("xdotool", "windowsize", "--sync", kept, "410", "330");
      await sh("xdotool", "windowmove", "--sync", kept, "230", "170");
      const placed = await geometry(kept);
      assert.ok(near(placed.width, 410) && near(placed.height, 330), JSON.stringify(placed));

      // Pinning re-creates the window: above the others, in the same place.
      await invokeClosingCall(driver, "nota-1", "set_sticky_note_pinned", { pinned: true });
      const pinned = await eventually(async () => {
        for (const id of await noteWindows())
          if (id !== kept && id !== closed && /_NET_WM_STATE_ABOVE/.test(await windowState(id)))
            return id;
        return null;
      }, "the pinned window");
      await switchToPage(driver, "documentId=nota-1&pinned=1");
      assert.deepEqual(await geometry(pinned), placed);

      await invokeClosingCall(driver, "nota-2", "close_sticky_note", {});
      await eventually(async () => !(await noteWindows()).includes(closed), "nota-2 to close");

      await quitFromTray(await ownerOf(pinned));
      await eventually(async () => (await noteWindows()).length === 0, "the host to end");
      await session.quit();
      session = undefined;

      host = launch(home.env);
      const back = await eventually(async () => {
        const found = await noteWindows();
        return found.length ? found : null;
      }, "the note to come back");
      await sleep(500);  // a second note would have come with the first
      assert.equal((await noteWindows()).length, 1, "the closed note stays closed");
      assert.match(await windowState(back[0]), /_NET_WM_STATE_ABOVE/);
      assert.deepEqual(await geometry(back[0]), placed);
      host.child.kill("SIGTERM");
      await exitOf(host);
    } finally {
      await session?.quit();
      stopHost(host);
      await trayer.stop();
      home.cleanup();
    }
  });

  it("close from the close button when no page can hear it, and stay closed", async () => {
    const home = freshHome();
    let session;
    let host;
    try {
      session = await drive({ home });
      const { driver } = session;
      const note = await openNote(driver, "ws-1", "nota-4");
      // The window leaves the app's page: nothing there takes the close request any more.
      await switchToPage(driver, "documentId=nota-4&pinned=0");
      await driver.executeScript(`setTimeout(() => { location.href = "about:blank"; }, 0);`);
      await eventually(async () => (await driver.getCurrentUrl()) === "about:blank",
                       "the note's window to leave its page");
      await sh("wmctrl", "-i", "-c", note);
      await eventually(async () => !(await noteWindows()).includes(note), "the note to close");
      await session.quit();
      session = undefined;

      host = launch(home.env);
      await eventually(async () => (await appWindows()).main.length > 0, "the host to start");
      await sleep(500);  // a restored note would have come with the main window
      assert.deepEqual(await noteWindows(), [], "the closed note stays closed");
      host.child.kill("SIGTERM");
      await exitOf(host);
    } finally {
      await session?.quit();
      stopHost(host);
      home.cleanup();
    }
  });

  it("hand a document to the main window and hide the quick search window", async () => {
    const session = await drive();
    const { driver } = session;
    try {
      const note = await openNote(driver, "ws-1", "nota-3");
      await switchToSignedOutMain(driver);
      await driver.executeScript(`
        window.__handed = [];
        document.addEventListener("tovira:host-event", (e) => {
          const m = JSON.parse(e.detail);
          if (m.event === "desktop:open-document") window.__handed.push(m.payload);
        });`);
      assert.deepEqual(await invokeInPage(driver, "show_desktop_search"), { value: null });
      const search = await eventually(async () => (await appWindows()).search[0],
                                      "the quick search window");
      const [main] = (await appWindows()).main;

      await switchToPage(driver, "documentId=nota-3&pinned=0");
      assert.deepEqual(await invokeInPage(driver, "open_desktop_document",
                                          { workspaceId: "ws-1", documentId: "doc-9" }),
                       { value: null });
      await eventually(async () => (await activeWindow()) === main, "main to come forward");
      await eventually(async () => (await appWindows()).search.length === 0,
                       "the quick search window to hide");
      assert.ok((await noteWindows()).includes(note), "the note stays open");
      await switchToSignedOutMain(driver);
      assert.deepEqual(await driver.executeScript("return window.__handed;"),
                       [{ workspaceId: "ws-1", documentId: "doc-9" }]);
    } finally {
      await session.quit();
    }
  });
});

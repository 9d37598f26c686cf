// The host as a person starts it: windows seen through the window manager, exit codes.
import { describe, it } from "node:test";
import assert from "node:assert/strict";
import {
  activeWindow, eventually, freshHome, launch, sh, visibleWindows, windowState,
} from "./harness.mjs";

async function startHost(home) {
  const host = launch(home.env);
  const [id] = await eventually(async () => {
    const found = await visibleWindows("Tovira");
    return found.length ? found : null;
  }, "the main window");
  return { host, id };
}

describe("lifecycle", () => {
  it("shows one main window titled Tovira after start", async () => {
    const home = freshHome();
    // Watch the window manager from before the launch: nothing titled Tovira is listed
    // until the set-up shows the main window, and then it is already titled.
    const before = await sh("wmctrl", "-l");
    assert.doesNotMatch(before, /Tovira/);
    const { host, id } = await startHost(home);
    assert.equal((await visibleWindows("Tovira")).length, 1);
    assert.match(await sh("xprop", "-id", id, "WM_NAME"), /"Tovira"/);
    host.child.kill("SIGTERM");
    await host.exited;
    home.cleanup();
  });

  it("exits with code 0 when main is closed and there is no tray", async () => {
    const home = freshHome();
    const { host, id } = await startHost(home);
    await sh("wmctrl", "-i", "-c", id);
    const { code, signal, stderr } = await host.exited;
    assert.equal(signal, null);
    assert.equal(code, 0);
    // Neither a StatusNotifierWatcher (no session bus here) nor an XEmbed tray.
    assert.match(stderr, /^Could not create the Tovira tray icon: no system tray is available$/m);
    home.cleanup();
  });

  it("hands a second launch to the first, which brings main forward", async () => {
    const home = freshHome();
    const { host, id } = await startHost(home);
    await sh("xdotool", "windowminimize", id);
    await eventually(async () => /HIDDEN/.test(await windowState(id)), "main to be minimised");

    const second = launch(home.env, ["--whatever", "x"]);
    const { code } = await second.exited;
    assert.equal(code, 0);
    await eventually(async () => !/HIDDEN/.test(await windowState(id)), "main to be restored");
    await eventually(async () => (await activeWindow()) === id, "main to be focused");
    assert.equal((await visibleWindows("Tovira")).length, 1, "no second window");

    // Hidden behind the toolkit's back (unmapped): a later launch maps it again.
    await sh("xdotool", "windowunmap", "--sync", id);
    assert.equal((await visibleWindows("Tovira")).length, 0);
    assert.equal((await launch(home.env).exited).code, 0);
    await eventually(async () => (await visibleWindows("Tovira")).length === 1, "main to be shown");

    await sh("wmctrl", "-i", "-c", id);
    assert.equal((await host.exited).code, 0);
    home.cleanup();
  });
});

// Start at login: the XDG autostart entry the host writes, and a launch with "--autostart".
import { describe, it } from "node:test";
import assert from "node:assert/strict";
import { existsSync, readdirSync, readFileSync } from "node:fs";
import { join } from "node:path";
import {
  HOST_BIN, appWindows, drive, eventually, exitOf, freshHome, invokeInPage, launch, sleep,
  startTray, stopHost, switchToSignedOutMain, trayIcon,
} from "./harness.mjs";

const mainWindows = async () => (await appWindows()).main;

describe("start at login", () => {
  it("is an autostart entry named after the application that runs this program", async () => {
    const home = freshHome();
    const session = await drive({ home });
    const { driver } = session;
    const folder = join(home.env.XDG_CONFIG_HOME, "autostart");
    const entry = join(folder, "com.brivon.tovira.desktop");
    try {
      await switchToSignedOutMain(driver);
      for (let i = 0; i < 2; ++i) {
        const on = await invokeInPage(driver, "set_desktop_autostart", { enabled: true });
        assert.equal(on.value?.autostartEnabled, true, JSON.stringify(on));
      }
      assert.deepEqual(readdirSync(folder), ["com.brivon.tovira.desktop"]);
      const text = readFileSync(entry, "utf8");
      assert.match(text, /^Exec="([^"]+)" "--autostart"$/m);
      assert.equal(text.match(/^Exec="([^"]+)"/m)[1], HOST_BIN);
      assert.equal((await invokeInPage(driver, "get_desktop_settings")).value.autostartEnabled,
                   true);
      const off = await invokeInPage(driver, "set_desktop_autostart", { enabled: false });
      assert.equal(off.value?.autostartEnabled, false);
      assert.equal(existsSync(entry), false);
    } finally {
      await session.quit();
      home.cleanup();
    }
  });

  it("with a tray leaves main hidden; without one shows it", async () => {
    const home = freshHome();
    let host = launch(home.env, ["--autostart"]);
    try {
      await eventually(async () => (await mainWindows()).length === 1, "main without a tray");
      host.child.kill("SIGTERM");
      await exitOf(host);

      const trayer = await startTray();
      try {
        host = launch(home.env, ["--autostart"]);
        await trayIcon();
        await sleep(1000);  // main would have been shown right after the icon
        assert.deepEqual(await mainWindows(), [], "only the tray icon is shown");
        host.child.kill("SIGTERM");
        await exitOf(host);
      } finally {
        await trayer.stop();
      }
    } finally {
      stopHost(host);
      home.cleanup();
    }
  });
});

// The tray icon as a desktop shows it: embedded in an XEmbed tray (trayer), or as a
// StatusNotifierItem that a watcher on the session bus lists.
import { describe, it } from "node:test";
import assert from "node:assert/strict";
import { existsSync } from "node:fs";
import { dirname, join } from "node:path";
import {
  HOST_BIN, activeWindow, drive, eventually, exitOf, freshHome, invokeInPage, launch, sh, sleep,
  startHelper as start, stopHost, switchToSignedOutMain, visibleWindows,
} from "./harness.mjs";

const WATCHER_BIN = process.env.TOVIRA_SNI_WATCHER_BIN
  ?? join(dirname(HOST_BIN), "tests", "tovira_test_sni_watcher");

// Windows titled Tovira, less the XEmbed tray icon (its window carries the same title).
async function mainWindows() {
  const icons = (await sh("xdotool", "search", "--classname", "^tovira-tray$")).split("\n");
  return (await visibleWindows("Tovira")).filter((id) => !icons.includes(id));
}
const mainShown = async () => (await mainWindows()).length === 1;
const mainHidden = async () => (await mainWindows()).length === 0;

// A popup menu window of the host's process, once one is shown.
async function popupMenuOf(host) {
  const own = await sh("xdotool", "search", "--onlyvisible", "--pid", String(host.child.pid));
  for (const id of own.split("\n").filter(Boolean))
    if (/POPUP_MENU/.test(await sh("xprop", "-id", id, "_NET_WM_WINDOW_TYPE"))) return id;
  return null;
}

describe("tray icon in an XEmbed tray", () => {
  it("keeps the program running while main is closed; left click and quit work", async () => {
    const trayer = start("trayer", ["--edge", "bottom", "--align", "right", "--widthtype",
                                    "pixel", "--width", "48", "--heighttype", "pixel",
                                    "--height", "32"]);
    const home = freshHome();
    let host;
    try {
      // trayer maps its panel once it holds the tray selection.
      await eventually(async () => (await sh("xdotool", "search", "--onlyvisible", "--class",
                                             "trayer")) !== "", "trayer's panel");
      host = launch(home.env);
      await eventually(mainShown, "the main window");
      const [main] = await mainWindows();
      const [icon] = await eventually(async () => {
        const found = await sh("xdotool", "search", "--onlyvisible", "--classname", "tovira-tray");
        return found ? found.split("\n") : null;
      }, "the tray icon");

      await sh("wmctrl", "-i", "-c", main);
      await eventually(mainHidden, "main to be hidden");
      assert.equal(host.child.exitCode, null, "closing main with a tray does not exit");

      await sh("xdotool", "mousemove", "--window", icon, "4", "4", "click", "1");
      await eventually(mainShown, "main to come back on a left click");
      await eventually(async () => (await activeWindow()) === main, "main to be focused");

      // The right button opens the menu; its last item quits.
      await sh("xdotool", "mousemove", "--window", icon, "4", "4", "click", "3");
      await eventually(() => popupMenuOf(host), "the tray menu");
      await sh("xdotool", "key", "Up", "Return");
      const { code, signal, stderr } = await exitOf(host);
      assert.equal(signal, null);
      assert.equal(code, 0);
      assert.doesNotMatch(stderr, /Could not create the Tovira tray icon/);
    } finally {
      stopHost(host);
      await trayer.stop();
      home.cleanup();
    }
  });
});

// gdbus call on the test's own bus; the text of the reply ("--": arguments such as -1 are not
// options).
function gdbus(address, dest, path, method, ...args) {
  return sh("gdbus", "call", "--address", address, "--dest", dest, "--object-path", path,
            "--method", method, "--", ...args);
}

// The menu's texts as a StatusNotifierItem host reads them, "|" for the separator.
async function menuTexts(address, item) {
  const layout = await gdbus(address, item, "/MenuBar", "com.canonical.dbusmenu.GetLayout",
                             "0", "-1", "[]");
  return [...layout.matchAll(/\{'(label|type)': <'([^']*)'>/g)]
    .map(([, key, text]) => (key === "type" && text === "separator" ? "|" : text));
}

const PORTUGUESE = ["Abrir Tovira", "Nova nota adesiva", "Buscar", "|", "Sair do Tovira"];
const SPANISH = ["Abrir Tovira", "Nueva nota adhesiva", "Buscar", "|", "Salir de Tovira"];

describe("tray icon as a StatusNotifierItem", () => {
  it("registers, opens main on Activate, follows the locale and keeps it", async () => {
    assert.ok(existsSync(WATCHER_BIN), `no test watcher at ${WATCHER_BIN}`);
    const bus = start("dbus-daemon", ["--session", "--nofork", "--print-address=1"]);
    const home = freshHome();
    let watcher;
    let session;
    let host;
    try {
      const address = await eventually(async () => bus.lines[0], "the session bus");
      const env = { DBUS_SESSION_BUS_ADDRESS: address };
      watcher = start(WATCHER_BIN, [], { ...process.env, ...env });
      await eventually(async () => watcher.lines.includes("ready"), "the watcher");
      const registered = (n) => eventually(async () => {
        const items = watcher.lines.filter((l) => l.startsWith("registered "));
        return items.length >= n ? items[n - 1].slice("registered ".length) : null;
      }, `registration ${n}`);

      session = await drive({ home, env });
      const { driver } = session;
      await switchToSignedOutMain(driver);
      const item = await registered(1);
      assert.deepEqual(await menuTexts(address, item), PORTUGUESE);

      const [main] = await eventually(async () => {
        const found = await mainWindows();
        return found.length ? found : null;
      }, "the main window");
      await sh("wmctrl", "-i", "-c", main);
      await eventually(mainHidden, "main to be hidden");
      await gdbus(address, item, "/StatusNotifierItem", "org.kde.StatusNotifierItem.Activate",
                  "0", "0");
      await eventually(mainShown, "main to come back on Activate");

      // As the page's own language change does: kept for the windows that load later (each
      // sends its language when it loads), then sent.
      await driver.executeScript(`localStorage.setItem("tovira-locale", "es")`);
      assert.deepEqual(await invokeInPage(driver, "sync_desktop_locale", { locale: "es" }),
                       { value: null });
      const spanishMenu = async () => JSON.stringify(await menuTexts(address, item))
                                    === JSON.stringify(SPANISH);
      await eventually(spanishMenu, "the Spanish menu");
      // A window loading afterwards (main again here, the quick search window in a slow start)
      // agrees with it.
      await driver.navigate().refresh();
      await switchToSignedOutMain(driver);
      await sleep(500);
      assert.ok(await spanishMenu(), "the menu after main loaded again");
      await session.quit();
      session = undefined;

      // The next start shows the stored locale's menu from the first moment.
      host = launch({ ...home.env, ...env });
      const again = await registered(2);
      assert.deepEqual(await menuTexts(address, again), SPANISH);
      await gdbus(address, again, "/MenuBar", "com.canonical.dbusmenu.Event", "5", "clicked",
                  "<0>", "0");
      const { code, signal } = await exitOf(host);
      assert.equal(signal, null);
      assert.equal(code, 0);
    } finally {
      await session?.quit();
      stopHost(host);
      await watcher?.stop();
      await bus.stop();
      home.cleanup();
    }
  });
});

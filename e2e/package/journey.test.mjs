// An installed Tovira 0.15.0 updates itself to 0.16.0 against the local stack's update
// endpoint over https: the .deb kind hands the verified package to the system's handler (a
// capturing handler here), the AppImage kind replaces its own file and starts again, and a
// package with one byte changed is refused with nothing handed over.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import {
  chmodSync, copyFileSync, existsSync, mkdirSync, mkdtempSync, readFileSync, readdirSync,
  readlinkSync, rmSync, writeFileSync,
} from "node:fs";
import { request } from "node:https";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { randomUUID } from "node:crypto";
import { By } from "selenium-webdriver";
import { eventually, freshHome, invokeInPage, sh, sleep, visibleWindows } from "../host/harness.mjs";
import { ORIGIN, signedInHost } from "../desktop/session.mjs";
import { APP_ID, CA, PUBKEY, ROOT, STAMP, appImageOf, debOf } from "./releases.mjs";

const ANA = { email: "ana@tovira.test", password: "tovira123" };
const MANIFEST = "https://localhost:5443/api/public/desktop/linux/updater.json";
const TEXT = {
  check: /^(Verificar atualizações|Check for updates|Buscar actualizaciones)$/,
  install: /^(Baixar e instalar|Download and install|Descargar e instalar)$/,
  available: /Atualização 0\.16\.0 disponível|Update 0\.16\.0 available|Actualización 0\.16\.0 disponible/,
  upToDate: /Você já está na versão mais recente|You are already on the latest version|Ya estás en la versión más reciente/,
  failed: /Não foi possível verificar ou instalar|Could not check for or install|No se pudo buscar o instalar/,
};

async function setMode(mode) {
  const answer = await fetch(`http://127.0.0.1:5444/__devstack/update-mode?mode=${mode}`, {
    method: "POST", headers: { "x-devstack-admin": "1" },
  });
  assert.equal(answer.status, 200);
}

function manifest() {
  return new Promise((resolve, reject) => {
    request(MANIFEST, { ca: readFileSync(CA) }, (answer) => {
      let body = "";
      answer.on("data", (chunk) => (body += chunk));
      answer.on("end", () => resolve(JSON.parse(body)));
    }).on("error", reject).end();
  });
}

const stampOf = (file) => execFileSync(STAMP, [file], { encoding: "utf8" }).trim();
// A process seen while it starts or ends may have no readable program behind it yet: no match.
const stampOrNull = (file) => {
  try {
    return stampOf(file);
  } catch {
    return null;
  }
};

// A throwaway home whose default handler for .deb files is the capturing handler, with a
// private temporary folder for the host, checking against `signature` (base64 .minisig).
function homeWithCapture(signature) {
  const home = freshHome();
  const apps = join(home.env.XDG_DATA_HOME, "applications");
  const captured = join(home.home, "captured");
  const tmp = join(home.home, "tmp");
  for (const dir of [apps, home.env.XDG_CONFIG_HOME, captured, tmp]) mkdirSync(dir, { recursive: true });
  writeFileSync(join(apps, "tovira-capture.desktop"), [
    "[Desktop Entry]", "Type=Application", "Name=Capture package", "NoDisplay=true",
    `Exec=${join(ROOT, "e2e/package/capture-handler.sh")} %f`,
    "MimeType=application/vnd.debian.binary-package;", "",
  ].join("\n"));
  writeFileSync(join(home.env.XDG_CONFIG_HOME, "mimeapps.list"),
                "[Default Applications]\napplication/vnd.debian.binary-package=tovira-capture.desktop\n");
  const published = join(home.home, "published.minisig");
  writeFileSync(published, Buffer.from(signature, "base64"));
  const env = {
    TMPDIR: tmp, TOVIRA_CAPTURE_DIR: captured, TOVIRA_CAPTURE_PUBKEY: PUBKEY,
    TOVIRA_CAPTURE_SIGNATURE: published,
  };
  const handled = () => {
    const file = join(captured, "handled.txt");
    return existsSync(file) ? readFileSync(file, "utf8").trim().split("\n") : [];
  };
  return { home, env, tmp, captured, handled };
}

async function openUpdatePanel(driver) {
  await driver.get(`${ORIGIN}/w/ws-produto/account`);
  return eventually(async () => (await driver.findElements(By.css("section.update-panel")))[0],
                    "the update panel");
}

async function click(panel, text) {
  const button = await eventually(async () => {
    for (const b of await panel.findElements(By.css("button")))
      if (text.test((await b.getText()).trim()) && (await b.isEnabled())) return b;
    return null;
  }, `the button ${text}`);
  await button.click();
}

const shows = (panel, text) => eventually(async () => text.test(await panel.getText()), `${text} in the panel`);

// The version the program gave WebKit's automation (which leaves out a micro version of 0).
const browserVersion = async (driver) => (await driver.getCapabilities()).get("browserVersion");

// Turns start at login on and gives the program its entry starts.
async function autostartExec(driver, env) {
  const answer = await invokeInPage(driver, "set_desktop_autostart", { enabled: true });
  assert.equal(answer.value?.autostartEnabled, true, JSON.stringify(answer));
  const file = join(env.XDG_CONFIG_HOME, "autostart/com.brivon.tovira.desktop");
  const entry = readFileSync(file, "utf8");
  return entry.match(/^Exec=(.*)$/m)[1];
}

// Progress events the host sends to the main window, collected in the page.
async function recordProgress(driver) {
  const ok = await driver.executeAsyncScript(`const done = arguments[arguments.length - 1];
    window.__progress = [];
    window.__TOVIRA_HOST__.listen("updater:progress", (e) => window.__progress.push(e.payload))
      .then(() => done(true), (e) => done(String(e)));`);
  assert.equal(ok, true);
}

// Processes of this user whose environment carries `marker`, with what /proc says of them.
function processesMarked(marker) {
  const found = [];
  for (const pid of readdirSync("/proc").filter((name) => /^\d+$/.test(name))) {
    try {
      if (!readFileSync(`/proc/${pid}/environ`, "latin1").split("\0").includes(marker)) continue;
      found.push({ pid: Number(pid), exe: readlinkSync(`/proc/${pid}/exe`) });
    } catch {
      // gone, or not ours
    }
  }
  return found;
}

describe("updating an installed Tovira", () => {
  let installed;
  before(() => {
    installed = mkdtempSync(join(tmpdir(), "tovira-installed-"));
    execFileSync("dpkg", ["-x", debOf("0.15.0"), installed]);
  });
  after(() => rmSync(installed, { recursive: true, force: true }));
  const program = () => join(installed, "usr/bin/tovira-desktop");

  // The installed .deb started signed in, with the update endpoint in `mode` and the
  // capturing handler checking against the signature that mode publishes.
  async function startInstalled(mode) {
    await setMode(mode);
    const entry = (await manifest()).platforms["linux-x86_64-deb"];
    const capture = homeWithCapture(entry.signature);
    const session = await signedInHost(ANA, { binary: program(), home: capture.home, env: capture.env });
    return { capture, session, driver: session.driver };
  }

  it("the .deb kind downloads with progress, verifies, and hands the 0.16.0 package to the system", async () => {
    assert.equal(stampOf(program()), "0.15.0 deb");
    const { capture, session, driver } = await startInstalled("newer");
    try {
      assert.match(await browserVersion(driver), /^0\.15(\.0)?$/);
      assert.equal(await autostartExec(driver, capture.home.env), `"${program()}" "--autostart"`);
      const panel = await openUpdatePanel(driver);
      await click(panel, TEXT.check);
      await shows(panel, TEXT.available);

      // The download on its own first, to watch its progress events.
      await recordProgress(driver);
      assert.deepEqual(await invokeInPage(driver, "plugin:updater|download"), { value: null });
      const size = readFileSync(debOf("0.16.0")).length;
      const events = await eventually(async () => {
        const seen = await driver.executeScript("return window.__progress");
        return seen.at(-1)?.event === "Finished" ? seen : null;
      }, "the download's Finished event");
      assert.deepEqual(events[0], { event: "Started", data: { contentLength: size } });
      const chunks = events.slice(1, -1);
      assert.ok(chunks.length > 0 && chunks.every((e) => e.event === "Progress"));
      assert.equal(chunks.reduce((sum, e) => sum + e.data.chunkLength, 0), size);
      assert.equal(capture.handled().length, 0, "a download alone hands nothing over");

      // Then as a person does it: the panel checks again, downloads and installs.
      await click(panel, TEXT.install);
      const [line] = await eventually(async () => capture.handled().length && capture.handled(),
                                      "the package to reach the system's handler");
      const [status, path] = line.split(" ");
      assert.equal(status, "verified");
      assert.match(path, new RegExp(`^${capture.tmp}/tovira-updater-[^/]+/tovira-desktop\\.deb$`));
      assert.deepEqual(readFileSync(join(capture.captured, "handed-0.deb")), readFileSync(debOf("0.16.0")));
      await eventually(async () => (await visibleWindows("Tovira")).length === 0, "the program to end");
      assert.deepEqual(readdirSync(capture.tmp), [path.split("/").at(-2)],
                       "only the package for the installer is left");
    } finally {
      await session.quit();
      capture.home.cleanup();
    }
  });

  it("a package with one byte changed is refused and nothing is handed over", async () => {
    const { capture, session, driver } = await startInstalled("tampered");
    try {
      const panel = await openUpdatePanel(driver);
      await click(panel, TEXT.check);
      await shows(panel, TEXT.available);
      await click(panel, TEXT.install);
      await shows(panel, TEXT.failed);
      assert.match(await panel.getText(), /The signature does not match the downloaded update/);
      await sleep(500);
      assert.deepEqual(capture.handled(), []);
      assert.deepEqual(readdirSync(capture.tmp), [], "no download or staged package is left");
      await click(panel, TEXT.check);  // the program carries on
      await shows(panel, TEXT.available);
    } finally {
      await session.quit();
      capture.home.cleanup();
    }
  });

  it("the AppImage kind replaces its own file and starts again as 0.16.0", async () => {
    await setMode("newer");
    const apps = mkdtempSync(join(tmpdir(), "tovira-apps-"));
    const file = join(apps, "Tovira.AppImage");
    copyFileSync(appImageOf("0.15.0"), file);
    chmodSync(file, 0o755);
    const marker = `TOVIRA_E2E_RUN=${randomUUID()}`;
    const home = freshHome();
    const session = await signedInHost(ANA, { binary: file, home, env: { TOVIRA_E2E_RUN: marker.split("=")[1] } });
    let restarted;
    try {
      const { driver } = session;
      assert.match(await browserVersion(driver), /^0\.15(\.0)?$/);
      // Start at login runs the AppImage file, not the copy of the program in memory.
      assert.equal(await autostartExec(driver, home.env), `"${file}" "--autostart"`);
      const panel = await openUpdatePanel(driver);
      await click(panel, TEXT.check);
      await shows(panel, TEXT.available);
      await click(panel, TEXT.install);

      const wanted = readFileSync(appImageOf("0.16.0"));
      await eventually(async () => readFileSync(file).equals(wanted), "the AppImage to be replaced");
      assert.deepEqual(readdirSync(apps), ["Tovira.AppImage"], "no temporary file beside it");
      restarted = await eventually(async () => processesMarked(marker).find(
        (p) => p.exe.startsWith("/memfd:") && stampOrNull(`/proc/${p.pid}/exe`) === "0.16.0 appimage"),
      "the program to run again as 0.16.0");
      const env = readFileSync(`/proc/${restarted.pid}/environ`, "latin1").split("\0");
      assert.ok(env.includes(`APPIMAGE=${file}`), "started from the AppImage file");
      // Its own window: a new copy that had handed itself over to the old one would have none.
      const [window] = await eventually(async () => {
        const windows = await visibleWindows("Tovira");
        return windows.length === 1 && windows;
      }, "its main window");
      assert.equal(await sh("xdotool", "getwindowpid", window), String(restarted.pid));
    } finally {
      if (restarted) {
        process.kill(restarted.pid, "SIGTERM");
        await eventually(async () => !existsSync(`/proc/${restarted.pid}`), "the restarted program to end");
      }
      await session.quit();
      home.cleanup();
    }

    // Started again by hand, it is 0.16.0 and finds nothing newer.
    const again = await signedInHost(ANA, { binary: file });
    try {
      const { driver } = again;
      assert.match(await browserVersion(driver), /^0\.16(\.0)?$/);
      const panel = await openUpdatePanel(driver);
      await click(panel, TEXT.check);
      await shows(panel, TEXT.upToDate);
    } finally {
      await again.quit();
      rmSync(apps, { recursive: true, force: true });
    }
  });
});

// Starts the real host under the display that run.sh prepared, directly or through
// WebKitWebDriver, each with a throwaway home so runs never share state.
import { spawn, execFile } from "node:child_process";
import { mkdirSync, mkdtempSync, readFileSync, readdirSync, rmSync } from "node:fs";
import { createInterface } from "node:readline";
import { createServer } from "node:net";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { promisify } from "node:util";
import { Builder } from "selenium-webdriver";

const run = promisify(execFile);
export const HOST_BIN = process.env.TOVIRA_HOST_BIN;
if (!HOST_BIN) throw new Error("TOVIRA_HOST_BIN is not set (run e2e/host/run.sh)");

export function freshHome() {
  const home = mkdtempSync(join(tmpdir(), "tovira-e2e-"));
  // A runtime folder of its own keeps the single-instance socket private to this home, so
  // hosts of other runs on the machine are never handed a launch.
  const runtime = join(home, "run");
  mkdirSync(runtime, { mode: 0o700 });
  const env = {
    ...process.env,
    HOME: home,
    XDG_CONFIG_HOME: join(home, "config"),
    XDG_DATA_HOME: join(home, "data"),
    XDG_CACHE_HOME: join(home, "cache"),
    XDG_STATE_HOME: join(home, "state"),
    XDG_RUNTIME_DIR: runtime,
  };
  // Web processes may still write their caches while they go away; a leftover temp folder is
  // harmless, a thrown error here would fail a run that passed.
  const cleanup = () => {
    try {
      rmSync(home, { recursive: true, force: true, maxRetries: 20, retryDelay: 100 });
    } catch (error) {
      console.error(`left ${home} behind: ${error.code}`);
    }
  };
  return { home, env, cleanup };
}

export function launch(env, args = []) {
  const child = spawn(HOST_BIN, args, { env, stdio: ["ignore", "pipe", "pipe"] });
  let stderr = "";
  child.stderr.on("data", (d) => (stderr += d));
  const exited = new Promise((resolve) =>
    child.on("exit", (code, signal) => {
      // A host that failed (or a sanitizer that ended it) says why on stderr: show it.
      if ((code !== 0 && code !== null) || (signal !== null && signal !== "SIGTERM"))
        console.error(`host ${child.pid} ended with ${signal ?? code}; its stderr:\n${stderr}`);
      resolve({ code, signal, stderr });
    }));
  return { child, exited };
}

export async function sh(cmd, ...args) {
  try {
    const { stdout } = await run(cmd, args, { env: process.env });
    return stdout.trim();
  } catch (e) {
    return (e.stdout ?? "").trim();
  }
}

export const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// Polls `probe` until it returns a truthy value; a generous guard turns a hang into a failure.
export async function eventually(probe, what, guardMs = 30000) {
  const end = Date.now() + guardMs;
  for (;;) {
    const value = await probe();
    if (value) return value;
    if (Date.now() > end) throw new Error(`gave up waiting for ${what}`);
    await sleep(100);
  }
}

// X window ids of visible windows whose title is exactly `title`.
export async function visibleWindows(title) {
  const out = await sh("xdotool", "search", "--onlyvisible", "--name", `^${title}$`);
  return out ? out.split("\n") : [];
}

// Visible windows of the host whose label (the X window role) matches `pattern`; titles follow
// the pages, and an XEmbed tray icon is titled Tovira too.
export async function labelledWindows(pattern) {
  const found = [];
  for (const id of (await sh("xdotool", "search", "--onlyvisible", "--name", ".")).split("\n")) {
    const role = (await sh("xprop", "-id", id, "WM_WINDOW_ROLE")).match(/= "(.*)"$/)?.[1];
    if (role !== undefined && pattern.test(role)) found.push(id);
  }
  return found;
}

// The main and the quick search window, when shown.
export async function appWindows() {
  return { main: await labelledWindows(/^main$/), search: await labelledWindows(/^desktop-search$/) };
}

export async function windowState(id) {
  return sh("xprop", "-id", id, "_NET_WM_STATE");
}

export async function activeWindow() {
  return sh("xdotool", "getactivewindow");
}

function freePort() {
  return new Promise((resolve) => {
    const server = createServer();
    server.listen(0, "127.0.0.1", () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

// The processes that `parent` started and that still run (a zombie has ended).
function runningChildren(parent) {
  return readdirSync("/proc").filter((pid) => {
    try {
      const status = readFileSync(`/proc/${pid}/status`, "utf8");
      return status.includes(`\nPPid:\t${parent}\n`) && !/\nState:\tZ/.test(status);
    } catch {
      return false;  // not a process, or gone
    }
  });
}

const childRuns = (parent) => runningChildren(parent).length > 0;

// The files a process has mapped (its program, the shared libraries it has loaded).
export function mappedFiles(pid) {
  const lines = readFileSync(`/proc/${pid}/maps`, "utf8").split("\n");
  return [...new Set(lines.map((line) => line.split(/\s+/)[5]).filter((f) => f?.startsWith("/")))];
}

// A WebDriver session on the host; the driver launches the host with automation on.
// `binary` is another program file to start (an installed package); `home` (from freshHome) is
// kept and removed by the caller when given; `env` adds variables.
export async function drive({ binary = HOST_BIN, home: given, env: extra = {} } = {}) {
  const home = given ?? freshHome();
  const port = await freePort();
  const env = { ...home.env, ...extra, TOVIRA_AUTOMATION: "1" };
  const service = spawn("WebKitWebDriver", [`--port=${port}`], { env, stdio: "ignore" });
  await eventually(async () => {
    try {
      return (await fetch(`http://127.0.0.1:${port}/status`)).ok;
    } catch {
      return false;
    }
  }, "WebKitWebDriver");
  let driver;
  try {
    driver = await new Builder()
      .usingServer(`http://127.0.0.1:${port}`)
      .withCapabilities({
        browserName: "Tovira",
        "webkitgtk:browserOptions": { binary, args: [] },
      })
      .build();
  } catch (e) {
    service.kill();
    if (!given) home.cleanup();
    throw e;
  }
  // A host that ended by itself (an update) leaves the driver waiting ~20 s for it: bounded
  // then. A host still running gets all the time it needs, so none outlives its test.
  const quit = async () => {
    // The driver closes the current window first: main's close ends the app, while the quick
    // search window only hides and a note's window asks its page, which would keep it running.
    await switchIfShown(driver, "/index.html").catch(() => {});
    const host = runningChildren(service.pid)[0];
    const ending = driver.quit().catch(() => {});
    await (childRuns(service.pid) ? ending : Promise.race([ending, sleep(3000)]));
    // The driver answers before its host has gone; a host started next in the same home would
    // hand its launch over to that one (single instance) instead of starting.
    const ended = await eventually(async () => !childRuns(service.pid), "the host to end", 20000)
      .then(() => true, () => false);
    // One that does not end must not outlive its test: the next would find its windows.
    if (!ended && host) {
      console.error(`host ${host} did not end within 20 s of the driver's quit; killed`);
      try { process.kill(Number(host), "SIGKILL"); } catch { /* gone meanwhile */ }
    }
    service.kill();
    if (!given) home.cleanup();
  };
  // The host's process id: the driver's one child.
  const hostPid = () => runningChildren(service.pid)[0];
  return { driver, quit, hostPid };
}

// The main page routes in the page (e.g. to "/login"), so "/index.html" stands for any app
// URL that is not one of the two small pages.
function showsPage(url, suffix) {
  if (suffix !== "/index.html") return url.endsWith(suffix);
  return url.startsWith("tovira://localhost/") && !/desktop-search|sticky-note/.test(url);
}

// Switches to a window showing the page `suffix`, if one does now.
async function switchIfShown(driver, suffix) {
  for (const handle of await driver.getAllWindowHandles()) {
    await driver.switchTo().window(handle);
    if (showsPage(await driver.getCurrentUrl(), suffix)) return handle;
  }
  return null;
}

// Switches to the window showing the page `suffix`.
export async function switchToPage(driver, suffix) {
  return eventually(() => switchIfShown(driver, suffix), `a window showing ${suffix}`);
}

// Switches to main once a start without a session has settled: the page replaces itself with
// its login page when the silent sign-in fails, which would cut a script running in it short.
export async function switchToSignedOutMain(driver) {
  await switchToPage(driver, "/index.html");
  await eventually(async () => {
    try {
      return /^tovira:\/\/localhost\/login\b/.test(await driver.getCurrentUrl())
        && (await driver.executeScript("return document.readyState")) === "complete";
    } catch {
      return false;  // between two documents
    }
  }, "main's login page");
}

// Awaits host.invoke in the page and reports {value} or {rejected}.
export async function invokeInPage(driver, name, args = {}) {
  return driver.executeAsyncScript(
    `const done = arguments[arguments.length - 1];
     window.__TOVIRA_HOST__.invoke(arguments[0], arguments[1]).then(
       (value) => done({ value }), (rejected) => done({ rejected }));`,
    name,
    args,
  );
}

// The host's exit, or a failure when it keeps running.
export async function exitOf(host, guardMs = 30000) {
  let timer;
  const late = new Promise((_, reject) => {
    timer = setTimeout(() => reject(new Error("the host did not exit")), guardMs);
  });
  try {
    return await Promise.race([host.exited, late]);
  } finally {
    clearTimeout(timer);
  }
}

// Ends a host a failed test left running, so that it cannot take the next test's launches.
export function stopHost(host) {
  if (host && host.child.exitCode === null && host.child.signalCode === null)
    host.child.kill("SIGKILL");
}

// A helper process and the lines it prints, for helpers that announce themselves.
export function startHelper(cmd, args, env = process.env) {
  const child = spawn(cmd, args, { env, stdio: ["ignore", "pipe", "inherit"] });
  const lines = [];
  createInterface({ input: child.stdout }).on("line", (line) => lines.push(line));
  const stop = async () => {
    if (child.exitCode !== null || child.signalCode !== null) return;
    const gone = new Promise((resolve) => child.once("exit", resolve));
    child.kill("SIGTERM");
    await gone;
  };
  return { child, lines, stop };
}

// An XEmbed tray (trayer) in the bottom right corner, once its panel is mapped.
export async function startTray() {
  const trayer = startHelper("trayer", ["--edge", "bottom", "--align", "right", "--widthtype",
                                        "pixel", "--width", "48", "--heighttype", "pixel",
                                        "--height", "32"]);
  await eventually(async () => (await sh("xdotool", "search", "--onlyvisible", "--class",
                                         "trayer")) !== "", "trayer's panel");
  return trayer;
}

// The host's icon in the XEmbed tray, once docked.
export async function trayIcon() {
  const [icon] = await eventually(async () => {
    const found = await sh("xdotool", "search", "--onlyvisible", "--classname", "tovira-tray");
    return found ? found.split("\n") : null;
  }, "the tray icon");
  return icon;
}

// The process that owns an X window (as the toolkit declares it).
export async function ownerOf(id) {
  return Number((await sh("xprop", "-id", id, "_NET_WM_PID")).match(/= (\d+)/)?.[1]);
}

// A popup menu window of process `pid`, once one is shown.
async function popupMenuOf(pid) {
  const own = await sh("xdotool", "search", "--onlyvisible", "--pid", String(pid));
  for (const id of own.split("\n").filter(Boolean))
    if (/POPUP_MENU/.test(await sh("xprop", "-id", id, "_NET_WM_WINDOW_TYPE"))) return id;
  return null;
}

// Opens the tray icon's menu of the host `pid` and picks an item with the keys `keys`.
export async function chooseFromTray(pid, ...keys) {
  const icon = await trayIcon();
  await sh("xdotool", "mousemove", "--window", icon, "4", "4", "click", "3");
  await eventually(() => popupMenuOf(pid), "the tray menu");
  await sh("xdotool", "key", ...keys, "Return");
}

// Chooses the last item of the tray icon's menu, "Sair do Tovira", of the host `pid`.
export const quitFromTray = (pid) => chooseFromTray(pid, "Up");

// Position and size of an X window as the window manager placed it: {x, y, width, height}.
export async function geometry(id) {
  const out = await sh("xdotool", "getwindowgeometry", "--shell", id);
  const value = (name) => Number(out.match(new RegExp(`^${name}=(-?\\d+)$`, "m"))?.[1]);
  return { x: value("X"), y: value("Y"), width: value("WIDTH"), height: value("HEIGHT") };
}

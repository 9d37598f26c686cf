// Figures of the real host on X11: cold start to first paint, memory a few seconds after
// start, stripped binary size, the page-to-host invoke round trip, the search shortcut's
// latency and what a sticky note window adds. Prints, never judges.
import { execFileSync, spawn } from "node:child_process";
import { copyFileSync, mkdtempSync, readFileSync, rmSync, statSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import {
  HOST_BIN, appWindows, drive, eventually, freshHome, labelledWindows, launch, sleep, switchToPage,
  switchToSignedOutMain, visibleWindows,
} from "../../e2e/host/harness.mjs";
import { homeWithNotes } from "./lib/host_runs.mjs";

const RUNS = Number(process.env.TOVIRA_BENCH_RUNS ?? 5);
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const ticks = Number(execFileSync("getconf", ["CLK_TCK"]).toString());
const bootEpochMs = Number(/btime (\d+)/.exec(readFileSync("/proc/stat", "utf8"))[1]) * 1000;

function startEpochMs(pid) {
  const stat = readFileSync(`/proc/${pid}/stat`, "utf8");
  const fields = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
  return bootEpochMs + (Number(fields[19]) / ticks) * 1000;  // field 22: starttime
}

function children(pid) {
  try {
    return readFileSync(`/proc/${pid}/task/${pid}/children`, "utf8").trim().split(/\s+/)
      .filter(Boolean).map(Number);
  } catch {
    return [];
  }
}

const descendants = (pid) => children(pid).flatMap((c) => [c, ...descendants(c)]);

function rollup(pid) {
  const text = readFileSync(`/proc/${pid}/smaps_rollup`, "utf8");
  const kb = (key) => Number(new RegExp(`^${key}:\\s+(\\d+)`, "m").exec(text)?.[1] ?? 0);
  return { pss: kb("Pss"), uss: kb("Private_Clean") + kb("Private_Dirty") };
}

// The host through WebKitWebDriver: first contentful paint of the main page measured
// against the process's own start time.
async function coldStartMs() {
  const session = await drive();
  try {
    const { driver } = session;
    await switchToPage(driver, "/index.html");
    const paint = await eventually(() => driver.executeScript(`
      const e = performance.getEntriesByName("first-contentful-paint")[0]
             ?? performance.getEntriesByName("first-paint")[0];
      return e ? performance.timeOrigin + e.startTime : null;`), "a first paint");
    // Signed out, the page replaces itself with its login page, which would cut the calls short;
    // the main page now paints before it gets that far.
    await switchToSignedOutMain(driver);
    const driverPid = Number(execFileSync("pgrep", ["-n", "WebKitWebDriver"]).toString());
    const hostPid = children(driverPid)[0];
    // The page clock is coarse (about 1 ms), so time batches and take the median batch.
    const invoke = await driver.executeAsyncScript(`
      const done = arguments[arguments.length - 1];
      (async () => {
        const host = window.__TOVIRA_HOST__, perCall = [];
        for (let batch = 0; batch < 20; batch++) {
          const t = performance.now();
          for (let i = 0; i < 50; i++) await host.invoke("take_pending_desktop_document", {});
          perCall.push((performance.now() - t) / 50);
        }
        perCall.sort((a, b) => a - b);
        done(perCall[10] * 1000);
      })();`);
    return { start: paint - startEpochMs(hostPid), invokeUs: invoke };
  } finally {
    await session.quit();
  }
}

// With `tray`, an XEmbed tray (trayer) runs first, so that the host shows its tray icon.
async function memoryMb({ tray = false } = {}) {
  const trayer = tray ? spawn("trayer", ["--edge", "top"], { stdio: "ignore" }) : null;
  if (trayer) await sleep(500);
  const home = freshHome();
  const host = launch(home.env);
  await eventually(async () => (await visibleWindows("Tovira")).length > 0, "the main window");
  await sleep(4000);
  const self = rollup(host.child.pid);
  const pss = [host.child.pid, ...descendants(host.child.pid)]
    .reduce((sum, pid) => sum + rollup(pid).pss, 0);
  host.child.kill("SIGTERM");
  const { stderr } = await host.exited;
  trayer?.kill();
  home.cleanup();
  if (tray && /Could not create the Tovira tray icon/.test(stderr))
    throw new Error("the host found no tray to show its icon in");
  return { uss: self.uss / 1024, pss: pss / 1024 };
}

function strippedMb() {
  const dir = mkdtempSync(join(tmpdir(), "tovira-strip-"));
  const copy = join(dir, "tovira-desktop");
  copyFileSync(HOST_BIN, copy);
  execFileSync("strip", [copy]);
  const size = statSync(copy).size / (1024 * 1024);
  rmSync(dir, { recursive: true, force: true });
  return size;
}

// The invoke round trip from inside the main page without the automation switch: the bench build
// of the program (bench/tovira-desktop-invoke-bench) runs the loop once its page is ready and
// prints every call's time, from a microsecond clock its web process extension gives the page
// (performance.now() steps by 1 ms). The program itself must carry none of it.
const INVOKE_BENCH = join(dirname(HOST_BIN), "bench", "tovira-desktop-invoke-bench");
const quantile = (sorted, q) => sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];

function assertNoBenchEntry() {
  const program = readFileSync(HOST_BIN);
  for (const mark of ["__toviraBenchClock", "invoke-bench"])
    if (program.includes(mark)) throw new Error(`${HOST_BIN} carries the bench entry (${mark})`);
}

// A cheap main-thread command. (The run time's commands all do real work: desktop_auth_session,
// signed out, asks the credential store on every call.)
const PAGE_COMMAND = "take_pending_desktop_document";

async function pageInvokeMs(command) {
  const home = freshHome();
  const env = { ...home.env, TOVIRA_BENCH_INVOKE_COMMAND: command };
  const child = spawn(INVOKE_BENCH, [], { env, stdio: ["ignore", "pipe", "ignore"] });
  try {
    let out = "";
    const line = await new Promise((resolve, reject) => {
      const timer = setTimeout(() => reject(new Error("no invoke-bench line in 60 s")), 60000);
      child.stdout.on("data", (d) => {
        out += d;
        const found = /^invoke-bench (.*)\n/m.exec(out);
        if (!found) return;
        clearTimeout(timer);
        resolve(found[1]);
      });
    });
    const { clock, times: unsorted, error } = JSON.parse(line);
    if (error) throw new Error(`the page's invoke loop failed: ${error}`);
    if (clock !== "extension") throw new Error(`the page timed with ${clock}, not the fine clock`);
    const times = unsorted.sort((a, b) => a - b);
    return { p50: quantile(times, 0.5), p99: quantile(times, 0.99), max: times.at(-1), calls: times.length };
  } finally {
    child.kill("SIGTERM");
    await new Promise((resolve) => child.on("exit", resolve));
    home.cleanup();
  }
}

// Ctrl+Shift+Space pressed through XTEST until the quick search window is mapped, by a
// helper that waits for the X event itself (no polling).
async function shortcutMs(runs) {
  const home = freshHome();
  const host = launch(home.env);
  try {
    await eventually(async () => (await appWindows()).main.length > 0, "the main window");
    await sleep(1500);  // the quick search page has loaded
    execFileSync("xdotool", ["key", "ctrl+shift+space"]);
    const search = await eventually(async () => (await appWindows()).search[0], "quick search");
    execFileSync("xdotool", ["windowactivate", "--sync", search]);
    execFileSync("xdotool", ["key", "ctrl+shift+space"]);  // hidden again
    await eventually(async () => (await appWindows()).search.length === 0, "it to hide");
    const tool = join(dirname(HOST_BIN), "bench", "shortcut_bench");
    // Under load a press is now and then lost (the tool gives up after 5 s without a map, with
    // the main build as with this one): the presses timed until then still count.
    let out;
    try {
      out = execFileSync(tool, [search, String(runs)]).toString();
    } catch (error) {
      out = error.stdout.toString();
      console.log(`gtk host: a shortcut press showed no window within 5 s (after ${out.trim().split("\n").length} presses)`);
    }
    return out.trim().split("\n").filter(Boolean).map(Number);
  } finally {
    host.child.kill("SIGTERM");
    await host.exited;
    home.cleanup();
  }
}

// PSS of the host and its web processes with `notes` sticky notes restored at start.
async function pssWithNotesMb(notes) {
  const home = homeWithNotes(notes);
  const host = launch(home.env);
  await eventually(async () => (await labelledWindows(/^sticky-/)).length === notes,
                   `${notes} sticky notes`);
  await sleep(4000);
  const pss = [host.child.pid, ...descendants(host.child.pid)]
    .reduce((sum, pid) => sum + rollup(pid).pss, 0);
  host.child.kill("SIGTERM");
  await host.exited;
  home.cleanup();
  return pss / 1024;
}

const starts = [];
const invokes = [];
for (let i = 0; i < RUNS; i++) {
  const { start, invokeUs } = await coldStartMs();
  starts.push(start);
  invokes.push(invokeUs);
}
assertNoBenchEntry();
const pageInvokes = [];
for (let i = 0; i < RUNS; i++) pageInvokes.push(await pageInvokeMs(PAGE_COMMAND));
const memory = await memoryMb();
const withTray = await memoryMb({ tray: true });
const shortcut = await shortcutMs(Number(process.env.TOVIRA_BENCH_SHORTCUT_RUNS ?? 25));
const notePss = [];
for (const notes of [0, 1, 4]) notePss.push(await pssWithNotesMb(notes));
const fmt = (n, d = 1) => n.toFixed(d);
console.log(`gtk host: cold start to first paint   ${fmt(median(starts), 0)} ms (median of ${RUNS}; ${starts.map((s) => fmt(s, 0)).join(", ")})`);
console.log(`gtk host: USS of the host process      ${fmt(memory.uss)} MB (no tray host)`);
console.log(`gtk host: USS with the tray icon shown ${fmt(withTray.uss)} MB (XEmbed tray)`);
console.log(`gtk host: PSS host + web processes     ${fmt(memory.pss)} MB`);
console.log(`gtk host: stripped binary              ${fmt(strippedMb(), 2)} MB`);
console.log(`gtk host: invoke round trip (main)     ${fmt(median(invokes), 0)} µs (WebDriver session; 1000 calls: median of 20 batches of 50)`);
const each = (key) => pageInvokes.map((r) => fmt(r[key], 3)).join(", ");
const mid = (key, d) => fmt(median(pageInvokes.map((r) => r[key])), d);
console.log(`gtk host: invoke round trip in the page, no automation (${PAGE_COMMAND}): p50 ${mid("p50", 3)} ms, p99 ${mid("p99", 3)} ms, max ${mid("max", 2)} ms (medians of ${RUNS} runs of ${pageInvokes[0].calls} calls; p50 ${each("p50")}; p99 ${each("p99")}; the program itself carries no bench entry)`);
console.log(`gtk host: shortcut press -> quick search shown ${fmt(median(shortcut))} ms (median of ${shortcut.length}; min ${fmt(Math.min(...shortcut))}, max ${fmt(Math.max(...shortcut))}; XTEST press to MapNotify)`);
console.log(`gtk host: PSS added by a sticky note   ${fmt(notePss[1] - notePss[0])} MB (first note), ${fmt((notePss[2] - notePss[0]) / 4)} MB each of 4 (PSS ${notePss.map((p) => fmt(p, 0)).join(" / ")} MB with 0 / 1 / 4 notes)`);

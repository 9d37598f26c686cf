// The host side by side with a bare WebKitGTK window and a Chromium app window, all three on the
// same built web client (the host from its asset table, the others from a local server with the
// host's look-up order and content policy). Runs them in turn, round after round, so that the
// machine's load falls on all alike, and prints medians and ratios. Prints, never judges.
//
// window mapped: the program's first window is mapped; text painted: that window's pixels first
// show rendered text (paint_probe); PSS: the program's whole process tree a few seconds after
// text painted; USS: the first process alone.
//
// Last, the host at rest with every window hidden: its own threads' wake-ups and CPU time.
//
// Environment: TOVIRA_BENCH_RUNS (default 7); the host and the bare window also run under the
// rendering policy the host did not choose, unless TOVIRA_BENCH_OTHER_POLICY=0.
import { execFileSync, spawn } from "node:child_process";
import { join } from "node:path";
import { eventually, freshHome, sh } from "../../e2e/host/harness.mjs";
import { hostPolicy } from "./lib/host_runs.mjs";
import { memoryOf, loadAverage, threads } from "./lib/procfs.mjs";
import { startStaticServer } from "../../web/e2e/lib/static-server.mjs";
import { sleep, startWatched, stop } from "./lib/watched.mjs";

const RUNS = Number(process.env.TOVIRA_BENCH_RUNS ?? 7);
const SETTLE_MS = 4000;
const { TOVIRA_HOST_BIN: HOST, TOVIRA_BENCH_DIR: BENCH, TOVIRA_DIST_DIR: DIST } = process.env;
const PROBE = join(BENCH, "paint_probe");

// The host's rendering override: "gpu" keeps WebKit's own choice, "software" turns compositing off.
const hostProgram = (name, override) => ({
  name,
  command: HOST,
  args: () => [],
  env: (env) => (override ? { ...env, TOVIRA_DESKTOP_RENDERING: override } : env),
});
const bareProgram = (name, compositing, url) => ({
  name,
  command: join(BENCH, "bare_webview"),
  args: () => [url, "--compositing", compositing],
  env: (env) => env,
});
const chromiumProgram = (url) => ({
  name: "Chromium --app",
  command: "chromium",
  args: (home) => [`--app=${url}`, "--no-sandbox", `--user-data-dir=${join(home, "chromium")}`,
    "--no-first-run", "--no-default-browser-check", "--password-store=basic",
    "--window-size=1200,800"],
  env: (env) => env,
});

async function measure(program) {
  const home = freshHome();
  try {
    const run = await startWatched(PROBE, program.command, program.args(home.home),
                                   program.env(home.env));
    await sleep(SETTLE_MS);
    const memory = memoryOf(run.child.pid);
    const output = run.output();
    await stop(run.child);
    return { mapped: run.mappedMs, text: run.textMs, ...memory, output };
  } finally {
    home.cleanup();
  }
}

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};
const pad = (s, n) => String(s).padEnd(n);
const lpad = (s, n) => String(s).padStart(n);

function printTable(rows, results) {
  console.log(`${pad("program", 44)}${lpad("window mapped", 14)}${lpad("text painted", 14)}` +
              `${lpad("PSS tree", 11)}${lpad("first USS", 11)}`);
  const med = {};
  for (const row of rows) {
    const r = results.get(row.name);
    med[row.name] = {
      mapped: median(r.map((x) => x.mapped)), text: median(r.map((x) => x.text)),
      pss: median(r.map((x) => x.pss)), uss: median(r.map((x) => x.uss)),
    };
    const m = med[row.name];
    console.log(`${pad(row.name, 44)}${lpad(`${m.mapped.toFixed(0)} ms`, 14)}` +
                `${lpad(`${m.text.toFixed(0)} ms`, 14)}${lpad(`${m.pss.toFixed(1)} MB`, 11)}` +
                `${lpad(`${m.uss.toFixed(1)} MB`, 11)}`);
  }
  for (const row of rows) {
    const r = results.get(row.name);
    console.log(`  ${pad(row.name, 42)} text painted per run: ${r.map((x) => x.text.toFixed(0)).join(", ")} ms`);
  }
  return med;
}

function printRatios(med, host, others) {
  const h = med[host];
  for (const other of others) {
    const o = med[other];
    console.log(`${pad(`${host.split(" (")[0]} / ${other}`, 64)} text ${(h.text / o.text).toFixed(2)}×` +
                `  mapped ${(h.mapped / o.mapped).toFixed(2)}×  PSS ${(h.pss / o.pss).toFixed(2)}×` +
                `  USS ${(h.uss / o.uss).toFixed(2)}× (${(h.uss - o.uss >= 0 ? "+" : "")}${(h.uss - o.uss).toFixed(1)} MB)`);
  }
}

// The host at rest: main closed into the tray (so every window is hidden), then its own
// process's threads watched for IDLE_S seconds: context switches per second and CPU time.
const IDLE_S = 30;
async function idleHost() {
  const trayer = spawn("trayer", ["--edge", "bottom", "--align", "right", "--widthtype", "pixel",
                                  "--width", "48", "--heighttype", "pixel", "--height", "32"],
                       { stdio: "ignore" });
  const home = freshHome();
  let run;
  try {
    await eventually(async () => (await sh("xdotool", "search", "--onlyvisible", "--class",
                                           "trayer")) !== "", "trayer's panel");
    run = await startWatched(PROBE, HOST, [], home.env);
    const pid = run.child.pid;
    const icons = async () => (await sh("xdotool", "search", "--classname", "^tovira-tray$"));
    await eventually(async () => (await icons()) !== "", "the tray icon");
    const shown = async () => {
      const own = (await sh("xdotool", "search", "--onlyvisible", "--pid", String(pid), "--name",
                            "^Tovira$")).split("\n").filter(Boolean);
      const tray = (await icons()).split("\n");
      return own.filter((id) => !tray.includes(id));
    };
    for (const id of await shown()) await sh("wmctrl", "-i", "-c", id);
    await eventually(async () => (await shown()).length === 0, "every window hidden");
    await sleep(3000);
    const before = new Map(threads(pid).map((t) => [t.tid, t]));
    await sleep(IDLE_S * 1000);
    const rows = threads(pid).map((t) => {
      const b = before.get(t.tid) ?? { ticks: 0, switches: 0 };
      return { name: t.tid === pid ? `${t.name} (main)` : t.name, perSecond: (t.switches - b.switches) / IDLE_S, ticks: t.ticks - b.ticks };
    }).sort((a, b) => b.perSecond - a.perSecond);
    const total = rows.reduce((sum, r) => sum + r.perSecond, 0);
    const ticks = rows.reduce((sum, r) => sum + r.ticks, 0);
    console.log(`host at rest, every window hidden, ${IDLE_S} s: ${total.toFixed(2)} context ` +
                `switches/s over ${rows.length} threads, CPU ${ticks} ticks`);
    for (const r of rows.filter((x) => x.perSecond > 0))
      console.log(`  ${pad(r.name, 20)} ${r.perSecond.toFixed(2)}/s  ${r.ticks} ticks`);
  } finally {
    if (run) await stop(run.child);
    trayer.kill();
    home.cleanup();
  }
}

function hasChromium() {
  try {
    execFileSync("chromium", ["--version"], { stdio: "ignore" });
    return true;
  } catch {
    return false;
  }
}

// The web tests' server: the host's look-up order and content policy.
const server = await startStaticServer(DIST, 0);
server.url = `http://127.0.0.1:${server.address().port}/`;
try {
  const chosen = await hostPolicy(PROBE, HOST);
  const other = chosen === "off" ? "default" : "off";
  const label = (c) => (c === "off" ? "compositing off" : "WebKit default");
  const host = hostProgram(`Tovira host (${label(chosen)})`, null);
  const bare = bareProgram(`bare WebKitGTK window (${label(chosen)})`, chosen, server.url);
  const chromium = hasChromium() ? chromiumProgram(server.url) : null;
  const rows = [host, bare, ...(chromium ? [chromium] : [])];
  const otherRows = process.env.TOVIRA_BENCH_OTHER_POLICY === "0" ? [] : [
    hostProgram(`Tovira host (${label(other)})`, other === "off" ? "software" : "gpu"),
    bareProgram(`bare WebKitGTK window (${label(other)})`, other, server.url),
  ];
  rows.push(...otherRows);
  console.log(`host's rendering policy here: ${label(chosen)}; load average before: ${loadAverage()}`);
  if (!chromium) console.log("no chromium on this machine: its row is left out");
  for (const row of rows) await measure(row);  // one unmeasured start each: warm file caches
  const results = new Map(rows.map((r) => [r.name, []]));
  for (let i = 0; i < RUNS; i++)
    for (const row of rows) results.get(row.name).push(await measure(row));
  console.log(`${RUNS} alternating runs, medians; load average after: ${loadAverage()}`);
  const med = printTable(rows, results);
  const versus = (b) => [b.name, ...(chromium ? [chromium.name] : [])];
  printRatios(med, host.name, versus(bare));
  if (otherRows.length) printRatios(med, otherRows[0].name, versus(otherRows[1]));
  await idleHost();
} finally {
  server.close();
}

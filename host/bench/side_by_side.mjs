// The host side by side with a bare WebKitGTK window and a Chromium app window, all three on the
// same built web client (the host from its asset table, the others from a local server with the
// host's look-up order and content policy). Runs them in turn, round after round, so that the
// machine's load falls on all alike, and prints medians and ratios. Prints, never judges.
//
// window mapped: the program's first window is mapped; text painted: that window's pixels first
// show rendered text (paint_probe); PSS: the program's whole process tree a few seconds after
// text painted; USS: the first process alone. Where in the window the text was found is printed
// too, and the frame of each program's first measured run is kept (bench/frames/*.ppm): a
// browser's own bars are text as well, and once one was measured instead of the page.
//
// Last, the host at rest with every window hidden: its own threads' wake-ups and CPU time, in
// the 30 s after the hiding (WebKit settling) and the 30 s after those (steady).
//
// Environment: TOVIRA_BENCH_RUNS (default 7); the host and the bare window also run under the
// rendering policy the host did not choose, unless TOVIRA_BENCH_OTHER_POLICY=0.
import { execFileSync } from "node:child_process";
import { mkdirSync } from "node:fs";
import { join } from "node:path";
import { freshHome } from "../../e2e/host/harness.mjs";
import { hostAtRest, printAtRest } from "./lib/at_rest.mjs";
import { hostPolicy } from "./lib/host_runs.mjs";
import { memoryOf, loadAverage } from "./lib/procfs.mjs";
import { startStaticServer } from "../../web/e2e/lib/static-server.mjs";
import { sleep, startWatched, stop } from "./lib/watched.mjs";

const RUNS = Number(process.env.TOVIRA_BENCH_RUNS ?? 7);
const SETTLE_MS = 4000;
const { TOVIRA_HOST_BIN: HOST, TOVIRA_BENCH_DIR: BENCH, TOVIRA_DIST_DIR: DIST } = process.env;
const PROBE = join(BENCH, "paint_probe");
const FRAMES = join(BENCH, "frames");

// The host's rendering override: "gpu" keeps WebKit's own choice, "software" turns compositing off.
const hostProgram = (name, override) => ({
  name,
  command: HOST,
  args: () => [],
  env: (env) => (override ? { ...env, TOVIRA_DESKTOP_RENDERING: override } : env),
});
const bareProgram = (name, compositing, url, extra = {}) => ({
  name,
  command: join(BENCH, "bare_webview"),
  args: () => [url, "--compositing", compositing],
  env: (env) => ({ ...env, ...extra }),
});
const chromiumProgram = (url) => ({
  name: "Chromium --app",
  command: "chromium",
  // --no-sandbox only because the benchmarks run as root; --test-type keeps Chromium from
  // showing a bar about that flag above the page, whose text the probe would find first.
  args: (home) => [`--app=${url}`, "--no-sandbox", "--test-type",
    `--user-data-dir=${join(home, "chromium")}`,
    "--no-first-run", "--no-default-browser-check", "--password-store=basic",
    "--window-size=1200,800"],
  env: (env) => env,
});

const slug = (name) => name.toLowerCase().replace(/[^a-z0-9]+/g, "-").replace(/^-|-$/g, "");

async function measure(program, { keepFrame = false } = {}) {
  const home = freshHome();
  try {
    const dump = keepFrame ? join(FRAMES, `${slug(program.name)}.ppm`) : undefined;
    const run = await startWatched(PROBE, program.command, program.args(home.home),
                                   program.env(home.env), { dump });
    await sleep(SETTLE_MS);
    const memory = memoryOf(run.child.pid);
    const output = run.output();
    await stop(run.child);
    return { mapped: run.mappedMs, text: run.textMs, rows: run.textRows, ...memory, output };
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
    const [top, bottom] = [0, 1].map((i) => median(r.map((x) => x.rows[i])));
    med[row.name].rows = [top, bottom];
    console.log(`  ${pad(row.name, 42)} text painted per run: ${r.map((x) => x.text.toFixed(0)).join(", ")} ms` +
                `; text found at pixel rows ${top}–${bottom}`);
  }
  return med;
}

// Every program shows the same page: text found far from the host's is likely not the page's.
function checkTextPlaces(med, host, others) {
  const [top, bottom] = med[host].rows;
  for (const other of others) {
    const [t, b] = med[other].rows;
    if (Math.abs(t - top) > 40 || Math.abs(b - bottom) > 40)
      console.log(`note: ${other}'s text was found at rows ${t}–${b}, the host's at ${top}–${bottom}:` +
                  ` it may not be the page's text; see ${FRAMES}`);
  }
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
  const { policy: chosen, webkitEnv } = await hostPolicy(PROBE, HOST);
  const other = chosen === "off" ? "default" : "off";
  const label = (c) => (c === "off" ? "compositing off" : "WebKit default");
  const host = hostProgram(`Tovira host (${label(chosen)})`, null);
  const bare = bareProgram(`bare WebKitGTK window (${label(chosen)})`, chosen, server.url);
  const chromium = hasChromium() ? chromiumProgram(server.url) : null;
  // With compositing off the host also sets WebKit's variables; the bare window told the same.
  const bareNoGl = chosen === "off"
    ? bareProgram("bare window (compositing off, told as the host)", "off", server.url, webkitEnv)
    : null;
  const rows = [host, bare, ...(bareNoGl ? [bareNoGl] : []), ...(chromium ? [chromium] : [])];
  const otherRows = process.env.TOVIRA_BENCH_OTHER_POLICY === "0" ? [] : [
    hostProgram(`Tovira host (${label(other)})`, other === "off" ? "software" : "gpu"),
    bareProgram(`bare WebKitGTK window (${label(other)})`, other, server.url),
  ];
  rows.push(...otherRows);
  console.log(`host's rendering policy here: ${label(chosen)}; load average before: ${loadAverage()}`);
  if (!chromium) console.log("no chromium on this machine: its row is left out");
  for (const row of rows) await measure(row);  // one unmeasured start each: warm file caches
  mkdirSync(FRAMES, { recursive: true });
  const results = new Map(rows.map((r) => [r.name, []]));
  for (let i = 0; i < RUNS; i++)
    for (const row of rows) results.get(row.name).push(await measure(row, { keepFrame: i === 0 }));
  console.log(`${RUNS} alternating runs, medians; load average after: ${loadAverage()}`);
  const med = printTable(rows, results);
  console.log(`the frame in which each program's text was found, first run: ${FRAMES}/*.ppm`);
  checkTextPlaces(med, host.name, rows.slice(1).map((r) => r.name));
  const versus = (b) => [b.name, ...(chromium ? [chromium.name] : [])];
  printRatios(med, host.name, [...(bareNoGl ? [bareNoGl.name] : []), ...versus(bare)]);
  if (otherRows.length) printRatios(med, otherRows[0].name, versus(otherRows[1]));
  printAtRest(await hostAtRest({ host: HOST, probe: PROBE, windows: [30, 30] }));
} finally {
  server.close();
}

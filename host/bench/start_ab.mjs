// Start-up A/B: two or more variants of the host started in turn, round after round, so that the
// machine's load falls on all alike; prints window mapped and text painted (paint_probe) medians.
// Prints, never judges.
//
// TOVIRA_AB: JSON list of variants, each {name, bin?, env?, notes?, bare?}: `bin` a host binary
// (default TOVIRA_HOST_BIN), `env` added to the environment, `notes` sticky notes open at start;
// `bare`: a folder of the built web client, shown by the bare WebKitGTK window (compositing off)
// from the web tests' static server instead of the host.
// TOVIRA_BENCH_RUNS: rounds (default 9).
import { join } from "node:path";
import { freshHome } from "../../e2e/host/harness.mjs";
import { homeWithNotes } from "./lib/host_runs.mjs";
import { loadAverage } from "./lib/procfs.mjs";
import { startWatched, stop, sleep } from "./lib/watched.mjs";
import { startStaticServer } from "../../web/e2e/lib/static-server.mjs";

const RUNS = Number(process.env.TOVIRA_BENCH_RUNS ?? 9);
const { TOVIRA_HOST_BIN: HOST, TOVIRA_BENCH_DIR: BENCH } = process.env;
const PROBE = join(BENCH, "paint_probe");
const variants = JSON.parse(process.env.TOVIRA_AB ?? '[{"name":"host"}]');

async function measure(v) {
  const home = v.notes ? homeWithNotes(v.notes) : freshHome();
  try {
    const [bin, args] = v.server
      ? [join(BENCH, "bare_webview"), [v.server.url, "--compositing", "off"]]
      : [v.bin ?? HOST, []];
    const run = await startWatched(PROBE, bin, args, { ...home.env, ...(v.env ?? {}) },
                                   { minWidth: v.notes ? 600 : 0 });  // main, not a note
    await sleep(1500);  // let the rest of the start finish before the next program
    await stop(run.child);
    // Stage stamps a build may print: "stamp NAME MONOTONIC_NS" on stderr.
    const stamps = {};
    for (const [, name, ns] of run.output().matchAll(/^stamp (\S+) (\d+)$/gm))
      stamps[name] ??= Number(BigInt(ns) - run.t0) / 1e6;
    return { mapped: run.mappedMs, text: run.textMs, stamps };
  } finally {
    home.cleanup();
  }
}

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};

for (const v of variants.filter((x) => x.bare)) {
  v.server = await startStaticServer(v.bare, 0);
  v.server.url = `http://127.0.0.1:${v.server.address().port}/`;
}
console.log(`load average before: ${loadAverage()}`);
for (const v of variants) await measure(v);  // one unmeasured start each: warm file caches
const results = new Map(variants.map((v) => [v.name, []]));
for (let i = 0; i < RUNS; i++) {
  const order = i % 2 ? [...variants].reverse() : variants;
  for (const v of order) results.get(v.name).push(await measure(v));
}
console.log(`${RUNS} alternating rounds, medians; load average after: ${loadAverage()}`);
for (const v of variants) {
  const r = results.get(v.name);
  console.log(`${v.name.padEnd(32)} mapped ${median(r.map((x) => x.mapped)).toFixed(0).padStart(5)} ms` +
              `  text ${median(r.map((x) => x.text)).toFixed(0).padStart(5)} ms` +
              `  (text per run: ${r.map((x) => x.text.toFixed(0)).join(", ")})`);
  const names = [...new Set(r.flatMap((x) => Object.keys(x.stamps)))];
  if (names.length)
    console.log("  stamps, medians: " + names.map((n) => [n, median(r.map((x) => x.stamps[n]).filter((t) => t !== undefined))])
      .sort((a, b) => a[1] - b[1]).map(([n, t]) => `${n} ${t.toFixed(0)}`).join(", ") + " ms");
}
for (const v of variants) v.server?.close();

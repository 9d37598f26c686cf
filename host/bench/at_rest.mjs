// Only the host at rest of the side-by-side run, for A/B runs of what wakes it:
//   host/bench/session_bench.sh BUILD host/bench/at_rest.mjs
// TOVIRA_BENCH_REST_RUNS (default 1) runs of two 30 s windows (settling, then steady).
// TOVIRA_BENCH_REST_TRACE=1 also names what the main thread's main loop dispatches
// (main_loop_sources.py under gdb; the tracer's stops add wake-ups of their own).
import { spawn } from "node:child_process";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { hostAtRest, printAtRest } from "./lib/at_rest.mjs";
import { loadAverage } from "./lib/procfs.mjs";

const { TOVIRA_HOST_BIN: HOST, TOVIRA_BENCH_DIR: BENCH } = process.env;
const runs = Number(process.env.TOVIRA_BENCH_REST_RUNS ?? 1);
const tracer = join(dirname(fileURLToPath(import.meta.url)), "main_loop_sources.py");

async function trace(pid, seconds) {
  const gdb = spawn("timeout", ["-s", "INT", String(seconds), "gdb", "-p", String(pid), "-batch",
                                "-x", tracer], { stdio: ["ignore", "pipe", "ignore"] });
  let out = "";
  gdb.stdout.on("data", (d) => (out += d));
  await new Promise((resolve) => gdb.on("exit", resolve));
  const lines = out.split("\n").filter((l) => l.startsWith("dispatch "));
  console.log(`main thread's main loop, ${lines.length} dispatches:`);
  for (const line of lines) console.log(`  ${line.slice("dispatch ".length)}`);
}

for (let i = 0; i < runs; i++) {
  console.log(`load average: ${loadAverage()}`);
  printAtRest(await hostAtRest({
    host: HOST, probe: join(BENCH, "paint_probe"), windows: [30, 30],
    whileResting: process.env.TOVIRA_BENCH_REST_TRACE === "1" ? trace : undefined,
  }));
}

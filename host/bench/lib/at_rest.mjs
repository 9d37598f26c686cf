// The host at rest: main closed into the tray (so every window is hidden), then its own
// process's threads watched over consecutive windows of `windows` seconds each: context
// switches per second and CPU time. WebKit's one-shot timers of hidden views (backing store
// discarded, frame clock thread ended, crash count reset, ...) fire within about 20 s of the
// hiding, so the first window shows the settling and a later one the steady state.
// `whileResting(pid)` runs during the watch (e.g. a tracer).
import { spawn } from "node:child_process";
import { eventually, freshHome, sh } from "../../../e2e/host/harness.mjs";
import { threads } from "./procfs.mjs";
import { sleep, startWatched, stop } from "./watched.mjs";

const SETTLE_S = 3;

export async function hostAtRest({ host, probe, env = {}, windows = [30], whileResting }) {
  const trayer = spawn("trayer", ["--edge", "bottom", "--align", "right", "--widthtype", "pixel",
                                  "--width", "48", "--heighttype", "pixel", "--height", "32"],
                       { stdio: "ignore" });
  const home = freshHome();
  let run;
  try {
    await eventually(async () => (await sh("xdotool", "search", "--onlyvisible", "--class",
                                           "trayer")) !== "", "trayer's panel");
    run = await startWatched(probe, host, [], { ...home.env, ...env });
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
    await sleep(SETTLE_S * 1000);
    const total = windows.reduce((sum, s) => sum + s, 0);
    const watched = (async () => {
      const results = [];
      for (const seconds of windows) {
        const before = new Map(threads(pid).map((t) => [t.tid, t]));
        await sleep(seconds * 1000);
        results.push(threadRates(pid, before, seconds));
      }
      return results;
    })();
    const [results] = await Promise.all([watched, whileResting?.(pid, total)]);
    return results;
  } finally {
    if (run) await stop(run.child);
    trayer.kill();
    home.cleanup();
  }
}

function threadRates(pid, before, seconds) {
  const rows = threads(pid).map((t) => {
    const b = before.get(t.tid) ?? { ticks: 0, switches: 0 };
    return { name: t.tid === pid ? `${t.name} (main)` : t.name,
             perSecond: (t.switches - b.switches) / seconds, ticks: t.ticks - b.ticks };
  }).sort((a, b) => b.perSecond - a.perSecond);
  return {
    seconds,
    switches: rows.reduce((sum, r) => sum + r.perSecond, 0),
    ticks: rows.reduce((sum, r) => sum + r.ticks, 0),
    rows,
  };
}

export function printAtRest(results) {
  let from = SETTLE_S;
  for (const rest of results) {
    const to = from + rest.seconds;
    console.log(`host at rest, every window hidden, ${from}-${to} s after hiding: ` +
                `${rest.switches.toFixed(2)} context switches/s over ${rest.rows.length} threads, ` +
                `CPU ${rest.ticks} ticks`);
    from = to;
    for (const r of rest.rows.filter((x) => x.perSecond > 0))
      console.log(`  ${r.name.padEnd(20)} ${r.perSecond.toFixed(2)}/s  ${r.ticks} ticks`);
  }
}

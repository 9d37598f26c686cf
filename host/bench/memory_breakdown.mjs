// Where the host's memory goes, by process and by mapping. Prints, never judges.
//
// 1. The host's first process against the bare WebKitGTK window (same page, same policy), a few
//    seconds after text painted: private and proportional memory by kind of mapping, threads.
// 2. The host with main, the quick search window shown and three sticky notes (TOVIRA_BENCH_NOTES),
//    against main alone: every process of the tree (the host, its web processes, the network process) with
//    its PSS, USS and what that memory is. Then the bare window with note pages, a web process
//    each against one shared, to show what sharing would save.
import { spawn } from "node:child_process";
import { once } from "node:events";
import { readFileSync } from "node:fs";
import { join } from "node:path";
import {
  appWindows, eventually, freshHome, labelledWindows, launch, sh,
} from "../../e2e/host/harness.mjs";
import { homeWithNotes, hostPolicy } from "./lib/host_runs.mjs";
import { descendants, processName, threads } from "./lib/procfs.mjs";
import { breakdown, printFileDifferences, printKinds, printTopFiles } from "./lib/smaps.mjs";
import { startStaticServer } from "../../web/e2e/lib/static-server.mjs";
import { sleep, startWatched, stop } from "./lib/watched.mjs";

const SETTLE_MS = 4000;
const NOTES = Number(process.env.TOVIRA_BENCH_NOTES ?? 3);
const { TOVIRA_HOST_BIN: HOST, TOVIRA_BENCH_DIR: BENCH, TOVIRA_DIST_DIR: DIST } = process.env;
const PROBE = join(BENCH, "paint_probe");
const mb = (kb) => (kb / 1024).toFixed(1);

function threadNames(pid) {
  const count = new Map();
  for (const t of threads(pid)) count.set(t.name, (count.get(t.name) ?? 0) + 1);
  return [...count].map(([name, n]) => (n > 1 ? `${name} ×${n}` : name)).join(", ");
}

// The first process of a program a few seconds after its text painted.
async function firstProcess(command, args, env) {
  const home = freshHome();
  try {
    const run = await startWatched(PROBE, command, args, { ...home.env, ...env });
    await sleep(SETTLE_MS);
    const pid = run.child.pid;
    const result = { breakdown: breakdown(pid), threads: threadNames(pid), count: threads(pid).length };
    await stop(run.child);
    return result;
  } finally {
    home.cleanup();
  }
}

async function hostOverBare(url) {
  const { policy } = await hostPolicy(PROBE, HOST);
  const host = await firstProcess(HOST, [], {});
  const bare = await firstProcess(join(BENCH, "bare_webview"), [url, "--compositing", policy], {});
  console.log(`first process, ${SETTLE_MS / 1000} s after text painted (compositing ${policy}):`);
  printKinds([{ name: "Tovira host", breakdown: host.breakdown },
              { name: "bare WebKitGTK window", breakdown: bare.breakdown }]);
  console.log(`  threads: host ${host.count} (${host.threads})`);
  console.log(`           bare ${bare.count} (${bare.threads})`);
  console.log("  host's files with the most private memory:");
  printTopFiles(host.breakdown, 6, { indent: "    " });
  console.log("  files whose private memory differs most, host minus bare:");
  printFileDifferences(host.breakdown, bare.breakdown, 8, { indent: "    " });
  return policy;
}

function startedMs(pid) {
  const stat = readFileSync(`/proc/${pid}/stat`, "utf8");
  return Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[19]);  // clock ticks since boot
}

// Every process of the host's tree: its name, start (ticks after the host), PSS, USS, kinds.
function treeRows(pid) {
  const base = startedMs(pid);
  return [pid, ...descendants(pid)].map((p) => ({
    pid: p, name: processName(p), started: startedMs(p) - base, breakdown: breakdown(p),
  }));
}

function printTree(title, rows) {
  const pss = rows.reduce((s, r) => s + r.breakdown.total.pss, 0);
  const uss = rows.reduce((s, r) => s + r.breakdown.total.uss, 0);
  console.log(`${title}: PSS of the tree ${mb(pss)} MB, USS summed ${mb(uss)} MB, ${rows.length} processes`);
  for (const r of rows) {
    const kinds = [...r.breakdown.kinds].filter(([, v]) => v.uss >= 512)
      .sort((a, b) => b[1].uss - a[1].uss).map(([k, v]) => `${k} ${mb(v.uss)}`).join(", ");
    console.log(`  ${r.name.padEnd(18)} +${String(r.started * 10).padStart(5)} ms  PSS ${mb(r.breakdown.total.pss).padStart(6)}` +
                `  USS ${mb(r.breakdown.total.uss).padStart(6)} MB  (USS: ${kinds})`);
  }
  return { pss, uss };
}

// The host with `notes` sticky notes restored at start and, with `search`, the quick search
// window shown by its shortcut; measured a few seconds after every window is there.
async function desktop({ notes, search }) {
  const home = homeWithNotes(notes);
  const host = launch(home.env);
  try {
    await eventually(async () => (await appWindows()).main.length > 0, "the main window");
    await eventually(async () => (await labelledWindows(/^sticky-/)).length === notes,
                     `${notes} sticky notes`);
    if (search) {
      await sleep(1500);  // the quick search page has loaded
      await sh("xdotool", "key", "ctrl+shift+space");
      await eventually(async () => (await appWindows()).search.length > 0, "quick search shown");
    }
    await sleep(SETTLE_MS);
    return treeRows(host.child.pid);
  } finally {
    host.child.kill("SIGTERM");
    await host.exited;
    home.cleanup();
  }
}

// What a note window would cost if note views shared one web process, shown with the bare
// window: one note page, then NOTES + 1 of them with a web process each and with one shared.
async function sharedOrNot(url, policy) {
  // Stacked windows hide each other from the paint probe: wait for them all to be mapped, then
  // give the pages time to load and settle.
  const tree = async (windows, extra = []) => {
    const home = freshHome();
    const args = [url, "--compositing", policy, "--windows", String(windows), ...extra];
    const child = spawn(join(BENCH, "bare_webview"), args, { env: home.env, stdio: "ignore" });
    const exited = once(child, "exit");
    try {
      await eventually(async () => (await sh("xdotool", "search", "--onlyvisible", "--pid",
                                             String(child.pid), "--name", "^Tovira$"))
                         .split("\n").filter(Boolean).length === windows, `${windows} windows`);
      await sleep(SETTLE_MS + 1000);
      return treeRows(child.pid);
    } finally {
      child.kill("SIGTERM");
      await exited;
      home.cleanup();
    }
  };
  const windows = NOTES + 1;
  const one = printTree("bare window, one note page", await tree(1));
  const apart = printTree(`bare window, ${windows} note pages, a web process each`, await tree(windows));
  const shared = printTree(`bare window, ${windows} note pages, one shared web process`,
                           await tree(windows, ["--share"]));
  const each = (t) => `PSS ${mb((t.pss - one.pss) / NOTES)} MB, summed USS ${mb((t.uss - one.uss) / NOTES)} MB`;
  console.log(`each further note page: a web process each ${each(apart)}; shared ${each(shared)}`);
}

const server = await startStaticServer(DIST, 0);
try {
  const url = `http://127.0.0.1:${server.address().port}/`;
  const policy = await hostOverBare(url);
  const aloneRows = await desktop({ notes: 0, search: false });
  const alone = printTree("main alone (quick search hidden, no notes)", aloneRows);
  const fullRows = await desktop({ notes: NOTES, search: true });
  const full = printTree(`main + quick search shown + ${NOTES} sticky notes`, fullRows);
  const added = fullRows.length - aloneRows.length;
  // PSS also moves with how many processes elsewhere on the machine map the same libraries;
  // summed USS is what the tree alone holds, whatever else runs.
  // Notes share one web process: the share of a note is what they added together over their count
  // (showing the quick search window, whose process runs hidden anyway, is counted in).
  const each = (kb) => (NOTES ? mb(kb / NOTES) : "-");
  console.log(`added by showing the quick search window and ${NOTES} notes, ${added} more processes:` +
              ` PSS ${mb(full.pss - alone.pss)} MB (${each(full.pss - alone.pss)} MB a note),` +
              ` summed USS ${mb(full.uss - alone.uss)} MB (${each(full.uss - alone.uss)} MB a note)`);
  const web = fullRows.find((r) => /^WebKitWebProces/.test(r.name));
  if (web) {
    console.log("  a web process's files with the most private memory:");
    printTopFiles(web.breakdown, 6, { indent: "    " });
  }
  await sharedOrNot(`${url}sticky-note.html`, policy);
} finally {
  server.close();
}

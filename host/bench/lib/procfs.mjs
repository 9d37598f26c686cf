// What the benchmarks read about processes from /proc: memory, process trees, threads.
import { readFileSync, readdirSync } from "node:fs";

function read(path) {
  try {
    return readFileSync(path, "utf8");
  } catch {
    return "";
  }
}

export function children(pid) {
  return readdirSafe(`/proc/${pid}/task`).flatMap((tid) =>
    read(`/proc/${pid}/task/${tid}/children`).trim().split(/\s+/).filter(Boolean).map(Number));
}

function readdirSafe(dir) {
  try {
    return readdirSync(dir);
  } catch {
    return [];
  }
}

export const descendants = (pid) => children(pid).flatMap((c) => [c, ...descendants(c)]);

// Kilobytes of one process: proportional and unique set sizes.
export function rollup(pid) {
  const text = read(`/proc/${pid}/smaps_rollup`);
  const kb = (key) => Number(new RegExp(`^${key}:\\s+(\\d+)`, "m").exec(text)?.[1] ?? 0);
  return { pss: kb("Pss"), uss: kb("Private_Clean") + kb("Private_Dirty") };
}

// MB: PSS of a process and all its descendants, and the first process's USS.
export function memoryOf(pid) {
  const tree = [pid, ...descendants(pid)];
  const pss = tree.reduce((sum, p) => sum + rollup(p).pss, 0);
  return { pss: pss / 1024, uss: rollup(pid).uss / 1024, processes: tree.length };
}

// Per thread: name, CPU ticks, voluntary and involuntary context switches.
export function threads(pid) {
  return readdirSafe(`/proc/${pid}/task`).map((tid) => {
    const stat = read(`/proc/${pid}/task/${tid}/stat`);
    const fields = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
    const status = read(`/proc/${pid}/task/${tid}/status`);
    const num = (key) => Number(new RegExp(`^${key}:\\s+(\\d+)`, "m").exec(status)?.[1] ?? 0);
    return {
      tid: Number(tid),
      name: read(`/proc/${pid}/task/${tid}/comm`).trim(),
      ticks: Number(fields[11]) + Number(fields[12]),  // utime + stime
      switches: num("voluntary_ctxt_switches") + num("nonvoluntary_ctxt_switches"),
    };
  });
}

export function processName(pid) {
  return read(`/proc/${pid}/comm`).trim();
}

export function loadAverage() {
  return read("/proc/loadavg").split(" ").slice(0, 3).join(" ");
}

// A process's memory by mapping, from /proc/PID/smaps, sorted into the kinds that tell where
// memory goes: program file, libraries, malloc heap and arenas, thread stacks, shared memory,
// other anonymous memory (the JavaScript heap, GC and caches of a web process live there).
import { readFileSync, readlinkSync } from "node:fs";
import { basename } from "node:path";

// [{start, end, perms, path, pss, uss, rss}] in kB, in address order.
export function mappings(pid) {
  let text;
  try {
    text = readFileSync(`/proc/${pid}/smaps`, "utf8");
  } catch {
    return [];
  }
  const maps = [];
  for (const line of text.split("\n")) {
    const head = /^([0-9a-f]+)-([0-9a-f]+) (\S+) \S+ \S+ \d+\s*(.*)$/.exec(line);
    if (head) {
      maps.push({ start: BigInt(`0x${head[1]}`), end: BigInt(`0x${head[2]}`), perms: head[3],
                  path: head[4], pss: 0, uss: 0, rss: 0 });
      continue;
    }
    const field = /^(\w+):\s+(\d+) kB/.exec(line);
    const map = maps.at(-1);
    if (!field || !map) continue;
    const kb = Number(field[2]);
    if (field[1] === "Pss") map.pss = kb;
    else if (field[1] === "Rss") map.rss = kb;
    else if (field[1] === "Private_Clean" || field[1] === "Private_Dirty") map.uss += kb;
  }
  return maps;
}

const ARENA = 64n << 20n;  // glibc's arena heaps are reserved 64 MB at a time, aligned to 64 MB

// Thread stacks: writable anonymous memory right above a small inaccessible guard.
// Malloc arenas: writable anonymous memory at a 64 MB boundary, the rest of the reservation
// inaccessible right above it.
function kindOf(map, before, after, program) {
  if (map.path === "[heap]") return "malloc heap (brk)";
  if (map.path === "[stack]") return "main thread stack";
  if (map.path.startsWith("[")) return "kernel (vdso, vvar)";
  if (/^\/memfd:|^\/dev\/shm\/|^\/SYSV/.test(map.path)) return "shared memory (memfd, shm)";
  if (map.path === program) return "program file";
  if (/libwebkit|libjavascriptcore/.test(map.path)) return "WebKit + JavaScriptCore libraries";
  if (map.path.startsWith("/")) return "other libraries and files";
  const anonymous = (m) => m && !m.path;
  if (map.perms.startsWith("rw") && anonymous(before) && before.perms === "---p" &&
      before.end === map.start && before.end - before.start <= 1n << 20n)
    return "thread stacks";
  if (map.perms.startsWith("rw") && map.start % ARENA === 0n && anonymous(after) &&
      after.perms === "---p" && after.start === map.end)
    return "malloc arenas";
  return "other anonymous";
}

// {kinds: Map(kind -> {pss, uss}), files: Map(file -> {pss, uss}), total: {pss, uss}} in kB.
export function breakdown(pid) {
  const maps = mappings(pid);
  let program = "";
  try {
    program = readlinkSync(`/proc/${pid}/exe`);
  } catch {}
  const kinds = new Map();
  const files = new Map();
  const total = { pss: 0, uss: 0 };
  const add = (table, key, map) => {
    const entry = table.get(key) ?? { pss: 0, uss: 0 };
    entry.pss += map.pss;
    entry.uss += map.uss;
    table.set(key, entry);
  };
  maps.forEach((map, i) => {
    const kind = kindOf(map, maps[i - 1], maps[i + 1], program);
    add(kinds, kind, map);
    if (map.path.startsWith("/")) add(files, basename(map.path), map);
    total.pss += map.pss;
    total.uss += map.uss;
  });
  return { kinds, files, total };
}

const mb = (kb) => (kb / 1024).toFixed(1);

// Kinds side by side for several processes (columns), USS and PSS in MB; with two columns the
// difference too. `columns`: [{name, breakdown}]
export function printKinds(columns, { indent = "  " } = {}) {
  const kinds = [...new Set(columns.flatMap((c) => [...c.breakdown.kinds.keys()]))];
  const get = (c, k) => c.breakdown.kinds.get(k) ?? { pss: 0, uss: 0 };
  kinds.sort((a, b) => get(columns[0], b).uss - get(columns[0], a).uss);
  const diff = columns.length === 2;
  const head = columns.map((c) => c.name.slice(0, 24).padStart(26)).join("");
  console.log(`${indent}${"USS / PSS, MB".padEnd(36)}${head}${diff ? "difference USS".padStart(16) : ""}`);
  const row = (label, cell) => {
    const cells = columns.map((c) => { const v = cell(c); return `${mb(v.uss)} / ${mb(v.pss)}`.padStart(26); });
    const d = diff ? (cell(columns[0]).uss - cell(columns[1]).uss) / 1024 : null;
    console.log(`${indent}${label.padEnd(36)}${cells.join("")}${diff ? `${d >= 0 ? "+" : ""}${d.toFixed(1)}`.padStart(16) : ""}`);
  };
  for (const kind of kinds) row(kind, (c) => get(c, kind));
  row("total", (c) => c.breakdown.total);
}

// The files that hold the most private memory of one process.
export function printTopFiles(b, count, { indent = "  " } = {}) {
  const top = [...b.files].sort((x, y) => y[1].uss - x[1].uss).slice(0, count);
  for (const [file, v] of top)
    console.log(`${indent}${file.padEnd(40)} USS ${mb(v.uss).padStart(6)} MB  PSS ${mb(v.pss).padStart(6)} MB`);
}

// The files whose private memory differs most between two processes (a minus b).
export function printFileDifferences(a, b, count, { indent = "  " } = {}) {
  const names = new Set([...a.files.keys(), ...b.files.keys()]);
  const uss = (x, name) => x.files.get(name)?.uss ?? 0;
  const diffs = [...names].map((name) => [name, uss(a, name) - uss(b, name)])
    .sort((x, y) => Math.abs(y[1]) - Math.abs(x[1])).slice(0, count);
  for (const [file, kb] of diffs)
    console.log(`${indent}${file.padEnd(40)} USS ${kb >= 0 ? "+" : ""}${mb(kb)} MB`);
}

// Starts a program while the paint probe watches the display, and stops it again. Times are
// milliseconds from just before the program was spawned, on the monotonic clock.
import { spawn } from "node:child_process";
import { createInterface } from "node:readline";
import { once } from "node:events";

export const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

function lineReader(stream) {
  const lines = [];
  const waiters = [];
  createInterface({ input: stream }).on("line", (line) => {
    const w = waiters.shift();
    if (w) w(line);
    else lines.push(line);
  });
  return () => (lines.length ? Promise.resolve(lines.shift()) : new Promise((r) => waiters.push(r)));
}

async function withTimeout(promise, ms, what) {
  let timer;
  const guard = new Promise((_, reject) => {
    timer = setTimeout(() => reject(new Error(`gave up waiting for ${what}`)), ms);
  });
  try {
    return await Promise.race([promise, guard]);
  } finally {
    clearTimeout(timer);
  }
}

// {child, mappedMs, textMs, textRows: [first, last] pixel row of the text, output(): text so far}
export async function startWatched(probeBin, command, args, env, { dump, minWidth } = {}) {
  const probeArgs = [...(dump ? ["--dump", dump] : []), ...(minWidth ? ["--min-width", String(minWidth)] : [])];
  const probe = spawn(probeBin, probeArgs, { stdio: ["pipe", "pipe", "inherit"] });
  const next = lineReader(probe.stdout);
  await withTimeout(next(), 10000, "the paint probe");
  const t0 = process.hrtime.bigint();
  const child = spawn(command, args, { env, detached: true, stdio: ["ignore", "pipe", "pipe"] });
  let output = "";
  child.stdout.on("data", (d) => (output += d));
  child.stderr.on("data", (d) => (output += d));
  child.exited = once(child, "exit");
  probe.stdin.end(`${child.pid}\n`);
  const since = (ns) => Number(BigInt(ns) - t0) / 1e6;
  try {
    const mapped = JSON.parse(await withTimeout(next(), 60000, `${command}'s window`));
    const text = JSON.parse(await withTimeout(next(), 60000, `text in ${command}'s window`));
    if (!text.text_ns) throw new Error(`no text in ${command}'s window`);
    return {
      child, t0, mappedMs: since(mapped.mapped_ns), textMs: since(text.text_ns),
      textRows: [text.text_top, text.text_bottom], output: () => output,
    };
  } catch (error) {
    probe.kill();
    await stop(child);
    throw new Error(`${error.message}\n${output}`);
  }
}

// Ends the program and everything it started (its own process group).
export async function stop(child, signal = "SIGTERM") {
  if (child.exitCode !== null || child.signalCode !== null) return;
  try {
    process.kill(-child.pid, signal);
  } catch {
    return;
  }
  const ended = await Promise.race([child.exited.then(() => true), sleep(10000).then(() => false)]);
  try {
    process.kill(-child.pid, "SIGKILL");  // stragglers of the group, or a program that hung
  } catch {}
  if (!ended) await child.exited;
}

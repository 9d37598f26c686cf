// Starting the host for a benchmark: the rendering policy it chooses, a home with sticky notes.
import { mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { freshHome } from "../../../e2e/host/harness.mjs";
import { startWatched, stop } from "./watched.mjs";

// What the host chose on this machine, from its one debug line about it: the policy, "off" or
// "default", and the variables it set for WebKit ({NAME: value}).
export async function hostPolicy(probeBin, hostBin) {
  const home = freshHome();
  try {
    const run = await startWatched(probeBin, hostBin, [], { ...home.env, G_MESSAGES_DEBUG: "Tovira" });
    const output = run.output();
    await stop(run.child);
    const told = /WebKit told:(.*)$/m.exec(output)?.[1] ?? "";
    const webkitEnv = Object.fromEntries(
      [...told.matchAll(/ (\w+)=(\S*)/g)].map(([, name, value]) => [name, value]));
    return { policy: /compositing off/.test(output) ? "off" : "default", webkitEnv };
  } finally {
    home.cleanup();
  }
}

// A fresh home whose settings file has `notes` sticky notes open, restored when the host starts.
export function homeWithNotes(notes) {
  const home = freshHome();
  const folder = join(home.env.XDG_DATA_HOME, "com.brivon.tovira");
  mkdirSync(folder, { recursive: true });
  const stickyNotes = Array.from({ length: notes }, (_, i) => (
    { workspaceId: "ws-bench", documentId: `note-${i}`, pinned: false, open: true }));
  writeFileSync(join(folder, "desktop-settings.json"), JSON.stringify({ stickyNotes }));
  return home;
}

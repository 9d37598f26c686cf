// A sticky note in the real host, signed in against the local stack: what is typed is saved, a
// pin re-creates the window above the others with the text intact, and both ways of closing
// (the page's button, the window's own close) save first.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { By, Key } from "selenium-webdriver";
import { signIn } from "../../devstack/lib/login-client.js";
import { paragraphs, workspaceApi } from "../../web/e2e/lib/workspace-api.mjs";
import {
  eventually, freshHome, invokeInPage, labelledWindows, sh, switchToPage, windowState,
} from "../host/harness.mjs";
import { signedInHost } from "./session.mjs";

const ANA = { email: "ana@tovira.test", password: "tovira123" };
const WORKSPACE = "ws-pessoal";
const noteWindows = () => labelledWindows(/^sticky-/);

describe("a sticky note in the real host", () => {
  const home = freshHome();
  let session;
  let api;
  before(async () => {
    session = await signedInHost(ANA, { home });
    api = workspaceApi((await signIn(ANA)).access_token);
  });
  after(async () => {
    await session?.quit();
    home.cleanup();
  });

  // The host's record of a note in its settings file.
  const record = (documentId) => JSON.parse(readFileSync(
    join(home.env.XDG_DATA_HOME, "com.brivon.tovira", "desktop-settings.json"), "utf8"))
    .stickyNotes.find((note) => note.documentId === documentId);

  // Opens the note from the main page and waits for its editor; gives the note's X window.
  async function openNote(documentId, pinned = 0) {
    const { driver } = session;
    await switchToPage(driver, "/index.html");
    assert.deepEqual(await invokeInPage(driver, "open_sticky_note",
                                        { workspaceId: WORKSPACE, documentId }), { value: null });
    const [id] = await eventually(async () => {
      const found = await noteWindows();
      return found.length ? found : null;
    }, "the note's window");
    await switchToPage(driver, `documentId=${documentId}&pinned=${pinned}`);
    return { id, area: await editor() };
  }

  async function editor() {
    const { driver } = session;
    return eventually(async () => {
      const [area] = await driver.findElements(By.css("textarea"));
      return area && (await area.isEnabled()) ? area : null;
    }, "the note's editor");
  }

  async function button(label) {
    return session.driver.findElement(By.css(`button[aria-label="${label}"]`));
  }

  const saved = (documentId, ...lines) => eventually(
    async () => (await api.read(WORKSPACE, documentId)).html === paragraphs(...lines),
    `the server to hold ${JSON.stringify(lines)}`);

  it("saves what is typed, pins with the text intact, and saves before the page closes it",
     async () => {
    const documentId = await api.createPage(WORKSPACE, "Nota do host", paragraphs("Café"));
    const { id, area } = await openNote(documentId);
    await area.sendKeys(Key.ENTER, "Leite");
    await saved(documentId, "Café", "Leite");

    await area.sendKeys("!");
    await (await button("Fixar no topo")).click();
    await saved(documentId, "Café", "Leite!");  // before the window was replaced
    const [pinned] = await eventually(async () => {
      const found = (await noteWindows()).filter((other) => other !== id);
      return found.length ? found : null;
    }, "the pinned window");
    assert.match(await windowState(pinned), /_NET_WM_STATE_ABOVE/);
    await switchToPage(session.driver, `documentId=${documentId}&pinned=1`);
    const again = await editor();
    assert.equal(await again.getAttribute("value"), "Café\nLeite!");
    assert.deepEqual(record(documentId),
                     { workspaceId: WORKSPACE, documentId, pinned: true, open: true });

    await again.sendKeys("?");
    await (await button("Fechar nota")).click();
    await eventually(async () => !(await noteWindows()).includes(pinned), "the note to close");
    await saved(documentId, "Café", "Leite!?");
    assert.equal(record(documentId).open, false);
  });

  it("saves before the window manager's close takes the note away", async () => {
    const documentId = await api.createPage(WORKSPACE, "Nota fechada", paragraphs("a"));
    const { id, area } = await openNote(documentId);
    await area.sendKeys("b");
    await sh("wmctrl", "-i", "-c", id);
    await eventually(async () => !(await noteWindows()).includes(id), "the note to close");
    await saved(documentId, "ab");
    assert.equal(record(documentId).open, false);
  });
});

// Sign-in through a real browser against the local provider, restore from the Secret
// Service in a new process, then sign-out. Run by run.sh inside a D-Bus session with an
// unlocked keyring; TOVIRA_AUTH_DRIVER names the driver executable.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { createInterface } from 'node:readline';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { chromium } from 'playwright-core';

const driver = process.env.TOVIRA_AUTH_DRIVER;
const EMAIL = 'ana@tovira.test';
const PASSWORD = 'tovira123';

// Runs one driver process; `onLine` sees each stdout line as it arrives, and the process.
function runDriver(mode, onLine = () => {}) {
  return new Promise((resolve, reject) => {
    const child = spawn(driver, [mode], { stdio: ['ignore', 'pipe', 'inherit'] });
    const lines = [];
    createInterface({ input: child.stdout }).on('line', (line) => {
      lines.push(line);
      onLine(line, child);
    });
    child.on('error', reject);
    child.on('close', (code) => resolve({ code, lines }));
  });
}

const field = (lines, name) => lines.find((l) => l.startsWith(`${name} `))?.slice(name.length + 1);

const CALLBACK = /^http:\/\/127\.0\.0\.1:5368[23]\/callback\?/;

async function signInAtProvider(page) {
  await page.fill('input[name="email"]', EMAIL);
  await page.fill('input[name="password"]', PASSWORD);
  await Promise.all([
    page.waitForURL(CALLBACK, { timeout: 30_000 }),
    page.press('input[name="password"]', 'Enter'),
  ]);
}

async function cancelAtProvider(page) {
  await Promise.all([page.waitForURL(CALLBACK, { timeout: 30_000 }), page.click('a.cancel')]);
}

// Opens the authorization URL, lets `act` finish at the provider and reads the host's result page.
async function inBrowser(url, act) {
  const profile = mkdtempSync(path.join(tmpdir(), 'tovira-auth-chromium-'));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: '/usr/bin/chromium',
    headless: true,
    locale: 'es-ES',
    args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
      '--disable-background-networking', '--disable-component-update', '--disable-sync'],
  });
  try {
    const page = await context.newPage();
    await page.goto(url);
    await act(page);
    const heading = await page.textContent('h1');
    return { heading, detail: await page.textContent('main p:last-of-type') };
  } finally {
    await context.close();
    rmSync(profile, { recursive: true, force: true });
  }
}

let heading;
let browsing;
const login = await runDriver('login', (line) => {
  if (!line.startsWith('OPEN ')) return;
  browsing = inBrowser(line.slice(5), signInAtProvider).then((p) => { heading = p.heading; });
});
assert.ok(browsing, 'the driver never opened the browser');
await browsing;
assert.equal(login.code, 0, login.lines.join('\n'));
assert.equal(heading, 'Sesión iniciada');
const user = JSON.parse(field(login.lines, 'RESULT')).user;
assert.equal(user.email, EMAIL);
assert.equal(typeof user.sub, 'string');

assert.equal(field((await runDriver('stored')).lines, 'STORED'), 'present');

const restore = await runDriver('restore');
assert.equal(restore.code, 0, restore.lines.join('\n'));
assert.deepEqual(JSON.parse(field(restore.lines, 'RESULT')).user, user);
assert.equal(field(restore.lines, 'TOKEN'), 'present');

const logout = await runDriver('logout');
assert.equal(field(logout.lines, 'RESULT'), 'null');
assert.equal(field(logout.lines, 'STORED'), 'absent');

const after = await runDriver('restore');
assert.equal(field(after.lines, 'RESULT'), 'null');

// Cancelling at the provider ends the attempt at once: the refusal comes back with the state
// the host sent, so the host takes it for the real answer.
const REFUSAL = 'O usuário cancelou o login.';
let refusalPage;
let cancelling;
const cancelled = await runDriver('login', (line, child) => {
  if (!line.startsWith('OPEN ')) return;
  cancelling = inBrowser(line.slice(5), cancelAtProvider)
    .then((p) => { refusalPage = p; })
    .finally(() => {
      if (refusalPage?.detail !== REFUSAL) child.kill(); // the host would wait out its time limit
    });
});
await cancelling;
assert.deepEqual(refusalPage, { heading: 'No se pudo iniciar sesión', detail: REFUSAL });
assert.equal(cancelled.code, 1, cancelled.lines.join('\n'));
assert.equal(field(cancelled.lines, 'ERROR'), `O login Brivon foi recusado: ${REFUSAL}`);
assert.equal(field((await runDriver('stored')).lines, 'STORED'), 'absent');
console.log('e2e/auth: sign-in, restore, sign-out and a cancelled sign-in passed');

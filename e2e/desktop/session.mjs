// A signed-in host: a real refresh token from the local stack's provider, put where the host
// keeps it (the Secret Service), so the main window restores the session when it starts.
import { spawn } from "node:child_process";
import { signIn } from "../../devstack/lib/login-client.js";
import { drive, eventually, switchToPage } from "../host/harness.mjs";

export const ORIGIN = "tovira://localhost";
const APP_ID = "com.brivon.tovira";

function storeSecret(secret) {
  return new Promise((resolve, reject) => {
    const tool = spawn("secret-tool", [
      "store", "--label=Tovira e2e", "xdg:schema", "com.brivon.tovira.Credential",
      "service", APP_ID, "account", "brivon-refresh-token",
    ], { stdio: ["pipe", "ignore", "inherit"] });
    tool.on("exit", (code) => (code === 0 ? resolve() : reject(new Error(`secret-tool: ${code}`))));
    tool.stdin.end(secret);
  });
}

/**
 * Signs `account` in for the host, starts it, and gives the driver on its main window.
 * `options` go to drive() (another program file, a prepared home, more variables).
 */
export async function signedInHost(account, options = {}) {
  const tokens = await signIn(account);
  await storeSecret(tokens.refresh_token);
  const session = await drive(options);
  const { driver } = session;
  await switchToPage(driver, "/index.html");
  await eventually(async () => /\/w\/[^/]+$/.test(await driver.getCurrentUrl()),
                   "the signed-in main page on a workspace");
  return session;
}

/** The current URL of the window that shows `suffix`, found again by switching to it. */
export async function urlOf(driver, suffix) {
  await switchToPage(driver, suffix);
  return driver.getCurrentUrl();
}

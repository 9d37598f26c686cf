// Where the suites find the releases `make releases` built and the tools of the build.
import { readFileSync } from "node:fs";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";

export const ROOT = resolve(dirname(fileURLToPath(import.meta.url)), "../..");
export const RELEASES = process.env.TOVIRA_RELEASES ?? join(ROOT, "build/releases");
export const STAMP = process.env.TOVIRA_STAMP ?? join(ROOT, "build/release/tools/tovira-stamp");
export const APP_ID = "com.brivon.tovira";
export const PUBKEY = readFileSync(join(ROOT, "devstack/.secrets/minisign/pubkey.txt"), "utf8").trim();
export const CA = join(ROOT, "devstack/.secrets/tls/ca.crt");

export const debOf = (version) => join(RELEASES, version, `tovira-desktop_${version}_amd64.deb`);
export const appImageOf = (version) => join(RELEASES, version, `Tovira-${version}-x86_64.AppImage`);

// The packages `make releases` built, checked with the tools a distribution checks them with.
import { describe, it, before, after } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { spawnSync } from "node:child_process";
import { chmodSync, cpSync, existsSync, mkdtempSync, readFileSync, readdirSync, rmSync, statSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { ROOT, STAMP, APP_ID, PUBKEY, debOf, appImageOf } from "./releases.mjs";

const run = (cmd, args, options = {}) =>
  execFileSync(cmd, args, { encoding: "utf8", stdio: ["ignore", "pipe", "pipe"], ...options });

// What the .deb may install: its program and the usual shared places, nothing else.
const ALLOWED = [
  /^\.\/$/, /^\.\/usr\/$/, /^\.\/usr\/bin\/$/, /^\.\/usr\/bin\/tovira-desktop$/,
  /^\.\/usr\/share\/$/,
  /^\.\/usr\/share\/applications\/(com\.brivon\.tovira\.desktop)?$/,
  /^\.\/usr\/share\/metainfo\/(com\.brivon\.tovira\.metainfo\.xml)?$/,
  /^\.\/usr\/share\/icons\/(hicolor\/((\d+x\d+|scalable)\/(apps\/(com\.brivon\.tovira\.(png|svg))?)?)?)?$/,
  /^\.\/usr\/share\/man\/(man1\/(tovira-desktop\.1\.gz)?)?$/,
  /^\.\/usr\/share\/doc\/(tovira-desktop\/(copyright|changelog\.gz)?)?$/,
];
const ICON_SIZES = [16, 22, 24, 32, 48, 64, 128, 256, 512];

function pngSize(file) {
  const bytes = readFileSync(file);
  assert.equal(bytes.subarray(1, 4).toString(), "PNG", file);
  return [bytes.readUInt32BE(16), bytes.readUInt32BE(20)];
}

const stampOf = (file) => run(STAMP, [file]).trim();

let work;
before(() => {
  work = mkdtempSync(join(tmpdir(), "tovira-package-"));
});
after(() => rmSync(work, { recursive: true, force: true }));

describe("the .deb", () => {
  it("passes lintian without an error or a warning", () => {
    // lintian exits non-zero on any tag of these levels and names it.
    const out = run("lintian", ["--fail-on", "error,warning", "--pedantic", debOf("0.15.0")]);
    assert.doesNotMatch(out, /^[EW]: /m, out);
  });

  it("installs only its own files, has no maintainer scripts, and depends on what the program links", () => {
    const listing = run("dpkg-deb", ["-c", debOf("0.15.0")]).trim().split("\n");
    const paths = listing.map((line) => line.split(/\s+/).at(-1));
    for (const path of paths) assert.ok(ALLOWED.some((re) => re.test(path)), `unexpected ${path}`);
    assert.ok(listing.every((line) => line.includes(" root/root ")), "owned by root");
    const control = run("dpkg-deb", ["-I", debOf("0.15.0")]);
    assert.doesNotMatch(control, /\b(preinst|postinst|prerm|postrm|config|triggers)\b/);
    const fields = run("dpkg-deb", ["-f", debOf("0.15.0"), "Package", "Version", "Depends"]);
    assert.match(fields, /^Package: tovira-desktop$/m);
    assert.match(fields, /^Version: 0\.15\.0$/m);
    // Versioned by dpkg-shlibdeps from the libraries the program links, not written by hand.
    for (const lib of ["libwebkit2gtk-4.1-0", "libgtk-3-0", "libsecret-1-0", "libsodium23", "libcurl4"])
      assert.match(fields, new RegExp(`${lib.replaceAll(".", "\\.")} \\(>= [^)]+\\)`), lib);
  });

  it("carries a valid desktop entry and metainfo, icons at their sizes, and a program stamped deb", () => {
    const root = join(work, "deb");
    run("dpkg-deb", ["-x", debOf("0.15.0"), root]);
    run("desktop-file-validate", [join(root, `usr/share/applications/${APP_ID}.desktop`)]);
    run("appstreamcli", ["validate", "--no-net", "--pedantic", join(root, `usr/share/metainfo/${APP_ID}.metainfo.xml`)]);
    const entry = readFileSync(join(root, `usr/share/applications/${APP_ID}.desktop`), "utf8");
    assert.match(entry, /^Exec=tovira-desktop$/m);
    assert.match(entry, new RegExp(`^Icon=${APP_ID.replaceAll(".", "\\.")}$`, "m"));
    for (const size of ICON_SIZES)
      assert.deepEqual(pngSize(join(root, `usr/share/icons/hicolor/${size}x${size}/apps/${APP_ID}.png`)), [size, size]);
    assert.equal(stampOf(join(root, "usr/bin/tovira-desktop")), "0.15.0 deb");
  });
});

describe("the AppImage", () => {
  it("is a runtime marked as an AppImage with a squashfs image of the program where it says", () => {
    const file = appImageOf("0.15.0");
    assert.ok(statSync(file).mode & 0o111, "executable");
    assert.deepEqual([...readFileSync(file).subarray(8, 11)], [0x41, 0x49, 0x02], "AI\\x02 at offset 8");
    const offset = run(file, ["--appimage-offset"]).trim();
    assert.equal(readFileSync(file).subarray(Number(offset), Number(offset) + 4).toString(), "hsqs");
    const root = join(work, "appimage");
    run("unsquashfs", ["-q", "-n", "-o", offset, "-d", root, file]);
    assert.equal(readdirSync(root).filter((name) => name.endsWith(".desktop")).length, 1);
    run("desktop-file-validate", [join(root, `${APP_ID}.desktop`)]);
    assert.deepEqual(pngSize(join(root, ".DirIcon")), [256, 256]);
    assert.equal(stampOf(join(root, "AppRun")), "0.15.0 appimage");
  });
});

describe("the releases", () => {
  it("0.16.0 is the same program as 0.15.0 with another stamp, and both are signed", () => {
    const a = join(work, "a"), b = join(work, "b");
    run("dpkg-deb", ["-x", debOf("0.15.0"), a]);
    run("dpkg-deb", ["-x", debOf("0.16.0"), b]);
    assert.equal(stampOf(join(b, "usr/bin/tovira-desktop")), "0.16.0 deb");
    const [x, y] = [a, b].map((root) => readFileSync(join(root, "usr/bin/tovira-desktop")));
    assert.equal(x.length, y.length);
    const differing = [...x.keys()].filter((i) => x[i] !== y[i]);
    assert.ok(differing.length > 0 && differing.at(-1) - differing[0] < 96, "only the 96-byte stamp differs");
    for (const version of ["0.15.0", "0.16.0"])
      for (const file of [debOf(version), appImageOf(version)]) run("minisign", ["-V", "-q", "-P", PUBKEY, "-m", file]);
  });
});

describe("scripts/package", () => {
  const build = dirname(dirname(STAMP));

  it("refuses a version the updater could not read, before it builds anything", () => {
    for (const version of ["1.0", "01.2.3", "1.2.3-", "1.2.3-01", "v1.2.3", "1.2.3-a..b", "1.2.3 x"]) {
      const out = join(work, "refused");
      const result = spawnSync(join(ROOT, "scripts/package"), ["--version", version, "--out", out, build],
                               { encoding: "utf8" });
      assert.equal(result.status, 2, version);
      assert.match(result.stderr, /is not a semantic version/, version);
      assert.deepEqual(existsSync(out) ? readdirSync(out) : [], [], version);
    }
  });

  it("orders a pre-release below its release for dpkg, and takes the packager's values as they are", () => {
    // A copy of the packaging inputs whose icon the checkout left private (a clone under umask 077).
    const copy = join(work, "root");
    for (const part of ["scripts/package", "host/packaging", "host/icons"])
      cpSync(join(ROOT, part), join(copy, part), { recursive: true });
    chmodSync(join(copy, "host/icons/icon.svg"), 0o600);
    const out = join(work, "rc");
    const maintainer = "Ana & Bruno | Lab \\ <ana@example.com>";
    run(join(copy, "scripts/package"), ["--version", "0.16.0-rc.1", "--out", out, build],
        { env: { ...process.env, TOVIRA_MAINTAINER: maintainer, TOVIRA_DEVELOPER: "Brivon | Lab" } });
    const deb = join(out, "tovira-desktop_0.16.0-rc.1_amd64.deb");
    assert.equal(run("dpkg-deb", ["-f", deb, "Version"]).trim(), "0.16.0~rc.1");
    run("dpkg", ["--compare-versions", "0.16.0~rc.1", "lt", "0.16.0"]);
    const root = join(work, "rc-deb");
    run("dpkg-deb", ["-x", deb, root]);
    assert.equal(stampOf(join(root, "usr/bin/tovira-desktop")), "0.16.0-rc.1 deb");
    const copyright = readFileSync(join(root, "usr/share/doc/tovira-desktop/copyright"), "utf8");
    assert.equal(copyright.match(/^Upstream-Contact: (.*)$/m)[1], maintainer);
    assert.match(copyright, /^Copyright: \d{4} Brivon \| Lab$/m);
    // Every shared file readable by everyone, whatever the checkout's modes.
    for (const line of run("dpkg-deb", ["-c", deb]).trim().split("\n"))
      if (/ \.\/usr\/share\/.*[^/]$/.test(line)) assert.match(line, /^-rw-r--r-- /, line);
    assert.ok(existsSync(join(out, "Tovira-0.16.0-rc.1-x86_64.AppImage")));
  });
});

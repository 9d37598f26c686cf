// The host's update service for the browser tests' host stand-in, against the local
// stack's real update endpoint: the check reads its manifest, the download streams the
// release and reports "updater:progress" events as the host does. Installing ends the
// real program at once, so the stand-in's install never returns either; it records the
// bytes it would have installed.
import { readFileSync } from 'node:fs';
import { request } from 'node:https';
import { dirname, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
const CA = resolve(here, '../../../devstack/.secrets/tls/ca.crt');
export const UPDATE_ENDPOINT = 'https://localhost:5443/api/public/desktop/linux/updater.json';
export const UPDATE_ADMIN = 'http://127.0.0.1:5444/__devstack/update-mode';
const CURRENT_VERSION = '0.15.0';
const PLATFORMS = ['linux-x86_64-appimage', 'linux-x86_64'];

function get(url, accept, { onStart, onChunk } = {}) {
  return new Promise((done, fail) => {
    const call = request(url, { ca: readFileSync(CA), headers: { Accept: accept } }, (answer) => {
      onStart?.(answer);
      const chunks = [];
      answer.on('data', (chunk) => {
        chunks.push(chunk);
        onChunk?.(chunk.length);
      });
      answer.on('end', () =>
        done({ status: answer.statusCode, headers: answer.headers, body: Buffer.concat(chunks) }),
      );
      answer.on('error', fail);
    });
    call.on('error', (error) => fail(error.message));
    call.end();
  });
}

const newer = (a, b) => {
  const [x, y] = [a, b].map((v) => v.split('-')[0].split('.').map(Number));
  for (let i = 0; i < 3; i += 1) if (x[i] !== y[i]) return x[i] > y[i];
  return false;
};

/** Service operations for HostStandIn.services; `emitTo(label, event, payload)` delivers events. */
export function localUpdateService(emitTo) {
  let release = null;
  const installed = [];
  return {
    installed,
    operations: {
      async 'plugin:updater|check'() {
        release = null;
        const answer = await get(UPDATE_ENDPOINT, 'application/json');
        if (answer.status === 204) return null;
        if (answer.status < 200 || answer.status > 299) {
          throw 'Could not fetch a valid release JSON from the remote';
        }
        const manifest = JSON.parse(String(answer.body));
        if (!newer(manifest.version, CURRENT_VERSION)) return null;
        const platform = PLATFORMS.find((name) => manifest.platforms?.[name]);
        if (!platform) throw `None of the fallback platforms ${PLATFORMS.join(', ')} were found`;
        release = { version: manifest.version, ...manifest.platforms[platform] };
        return {
          version: manifest.version,
          currentVersion: CURRENT_VERSION,
          date: manifest.pub_date ?? null,
          body: manifest.notes ?? null,
          rawJson: manifest,
        };
      },
      async 'plugin:updater|download_and_install'(_args, label) {
        if (!release) throw 'No update was checked for';
        // Events go out one after another, in the order the download produced them.
        let sent = Promise.resolve();
        const progress = (payload) => {
          sent = sent.then(() => emitTo(label, 'updater:progress', payload));
        };
        const answer = await get(release.url, 'application/octet-stream', {
          onStart: ({ statusCode, headers }) => {
            if (statusCode < 200 || statusCode > 299) return;
            const length = Number(headers['content-length']);
            progress({ event: 'Started', data: { contentLength: length >= 0 ? length : null } });
          },
          onChunk: (chunkLength) => progress({ event: 'Progress', data: { chunkLength } }),
        });
        if (answer.status < 200 || answer.status > 299) {
          throw `Download request failed with status: ${answer.status}`;
        }
        progress({ event: 'Finished' });
        await sent;
        installed.push({ version: release.version, bytes: answer.body.length });
        return new Promise(() => {});
      },
    },
  };
}

import type { Plugin } from 'vite';

export const DEFAULT_API_ORIGIN = 'http://localhost:5000';

/**
 * The workspace API origin of a build. One deployment value, `TOVIRA_API_ORIGIN`, drives both
 * the web build (here) and the host's configuration (the CMake setting of the same name), so
 * a build configured once cannot call another address than its host admits.
 */
export function apiOrigin(value: string | undefined = process.env.TOVIRA_API_ORIGIN): string {
  const origin = (value?.trim() || DEFAULT_API_ORIGIN).replace(/\/+$/, '');
  const url = new URL(origin);
  if (!/^https?:$/.test(url.protocol) || url.origin !== origin) {
    throw new Error(`TOVIRA_API_ORIGIN must be an http(s) origin, got "${value}"`);
  }
  // Every API call carries the session's bearer token: in clear only to this machine.
  if (url.protocol === 'http:' && !isLoopback(url.hostname)) {
    throw new Error(`TOVIRA_API_ORIGIN must use https unless it is this machine, got "${value}"`);
  }
  return origin;
}

function isLoopback(hostname: string): boolean {
  return hostname === 'localhost' || hostname === '[::1]' || /^127(\.\d{1,3}){3}$/.test(hostname);
}

/**
 * Records the origin the client was built for beside the build manifest, where the host's
 * build checks it against its own setting before embedding the files.
 */
export function deploymentRecordPlugin(origin: string): Plugin {
  return {
    name: 'tovira-deployment-record',
    apply: 'build',
    generateBundle() {
      this.emitFile({
        type: 'asset',
        fileName: '.vite/deployment.json',
        source: `${JSON.stringify({ apiOrigin: origin })}\n`,
      });
    },
  };
}

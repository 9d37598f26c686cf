import { ConfigError, HOST, ISSUER, PORTS, UPDATE_VERSIONS, loadConfig } from './config.js';
import { PortInUseError } from './listen.js';
import { MissingSecretsError, findRelease } from './update/release.js';
import { startStack } from './stack.js';

function fail(message) {
  console.error(message);
  process.exit(1);
}

let config;
try {
  config = loadConfig();
} catch (err) {
  if (err instanceof ConfigError) fail(`devstack: ${err.message}`);
  throw err;
}

// Says which releases are missing: without them the update endpoint answers 204.
function releasesNote({ releasesDir }) {
  const missing = [...new Set(Object.values(UPDATE_VERSIONS))].filter((v) => findRelease(releasesDir, v).length === 0);
  return missing.length ? ` (${missing.join(', ')} not built: make releases)` : '';
}

let stack;
try {
  stack = await startStack(config);
} catch (err) {
  if (err instanceof PortInUseError || err instanceof MissingSecretsError) fail(err.message);
  fail(`devstack: could not start: ${err.message}`);
}

console.log(`devstack: identity provider ${ISSUER}
devstack: workspace API     http://localhost:${PORTS.api}/api
devstack: update endpoint   https://localhost:${PORTS.update}/api/public/desktop/{target}/updater.json (mode ${config.updateMode})
devstack: update admin      http://${HOST}:${PORTS.updateAdmin}/__devstack/update-mode
devstack: releases          ${config.releasesDir}${releasesNote(config)}
devstack: database          ${config.dbPath}
devstack: ready (Ctrl-C stops)`);

let stopping = false;
async function stop(signal) {
  if (stopping) return;
  stopping = true;
  console.log(`devstack: ${signal}, stopping`);
  await stack.close();
  process.exit(0);
}
process.on('SIGINT', () => stop('SIGINT'));
process.on('SIGTERM', () => stop('SIGTERM'));

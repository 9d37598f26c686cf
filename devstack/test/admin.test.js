import assert from 'node:assert/strict';
import http from 'node:http';
import https from 'node:https';
import { after, before, describe, test } from 'node:test';
import { caCertificate, startTestStack } from './helpers/stack.js';

// A request over http or https (trusting the local CA): { status, headers, body }.
function request(url, { method = 'GET', headers = {} } = {}) {
  const client = url.startsWith('https:') ? https : http;
  return new Promise((resolve, reject) => {
    client
      .request(url, { method, headers, ca: caCertificate() }, (response) => {
        let body = '';
        response.on('data', (chunk) => (body += chunk));
        response.on('end', () => {
          const json = response.headers['content-type']?.startsWith('application/json');
          resolve({ status: response.statusCode, headers: response.headers, body: json ? JSON.parse(body) : body });
        });
      })
      .on('error', reject)
      .end();
  });
}

const ADMIN = 'http://127.0.0.1:5444/__devstack';
// [switch, its address, the query that changes it, the state it reports before and after]
const SWITCHES = [
  ['update mode', `${ADMIN}/update-mode`, 'mode=tampered', { mode: 'none' }, { mode: 'tampered' }],
  ['update mode over https', 'https://localhost:5443/__devstack/update-mode', 'mode=same', { mode: 'tampered' }, { mode: 'same' }],
  ['workspace API', `${ADMIN}/workspace-api`, 'state=down', { state: 'up' }, { state: 'down' }],
];
// What a web page can send without a preflight (a form, or fetch with mode 'no-cors'), and a
// header with another value.
const REFUSED = [
  ['a simple cross-site POST', { origin: 'https://evil.test', 'content-type': 'text/plain' }],
  ['no header at all', {}],
  ['another value', { 'x-devstack-admin': '0' }],
];

let stack;
before(async () => {
  stack = await startTestStack({ DEVSTACK_UPDATE_MODE: 'none' });
});
after(() => stack?.close());

describe('admin switches', () => {
  test('change nothing without the x-devstack-admin header', async () => {
    for (const [what, url, change, before, changed] of SWITCHES) {
      for (const [how, headers] of REFUSED) {
        const answer = await request(`${url}?${change}`, { method: 'POST', headers });
        assert.equal(answer.status, 403, `${what}, ${how}`);
        assert.deepEqual((await request(url)).body, before, `${what}, ${how}: unchanged`);
      }
      // A page's fetch with the header is preflighted first, and the preflight is never granted.
      const preflight = await request(url, {
        method: 'OPTIONS',
        headers: {
          origin: 'https://evil.test',
          'access-control-request-method': 'POST',
          'access-control-request-headers': 'x-devstack-admin',
        },
      });
      assert.equal(preflight.headers['access-control-allow-origin'], undefined, what);
      assert.equal(preflight.headers['access-control-allow-headers'], undefined, what);
      const allowed = await request(`${url}?${change}`, { method: 'POST', headers: { 'x-devstack-admin': '1' } });
      assert.equal(allowed.status, 200, what);
      assert.deepEqual(allowed.body, changed, what);
      assert.deepEqual((await request(url)).body, changed, what);
    }
  });
});

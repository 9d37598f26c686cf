import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { registerAuthHeaderProvider } from '../auth/auth-headers';
import { desktopHeaderProvider } from '../auth/desktop-header-provider';
import { installFakeHost } from '../test/fake-host';
import {
  SESSION_EXPIRED_EVENT,
  apiDownload,
  apiRequest,
  fileNameFrom,
  publicRequest,
} from './client';
import { API_BASE_URL, normalizeBaseUrl } from './config';
import { ApiRequestError } from './errors';
import { errorText } from './error-text';

const json = (status: number, body: unknown, headers: Record<string, string> = {}) =>
  new Response(body === undefined ? null : JSON.stringify(body), {
    status,
    headers: { 'content-type': 'application/json', ...headers },
  });

let fetchMock: ReturnType<typeof vi.fn>;
let expired: number;
const onExpired = () => (expired += 1);

function sentHeaders(call: number): Record<string, string> {
  return fetchMock.mock.calls[call][1].headers;
}

beforeEach(() => {
  fetchMock = vi.fn();
  vi.stubGlobal('fetch', fetchMock);
  expired = 0;
  window.addEventListener(SESSION_EXPIRED_EVENT, onExpired);
});

afterEach(() => {
  window.removeEventListener(SESSION_EXPIRED_EVENT, onExpired);
  vi.unstubAllGlobals();
});

function provide(token: string | null, refreshed: string | null) {
  return registerAuthHeaderProvider({
    getHeaders: async (): Promise<Record<string, string>> =>
      token ? { Authorization: `Bearer ${token}` } : {},
    refresh: vi.fn(async () => (refreshed ? { Authorization: `Bearer ${refreshed}` } : null)),
  });
}

describe('authenticated request and 401', () => {
  it.each([
    {
      name: 'refresh gives a token: one retry succeeds',
      refreshed: 'fresh',
      answers: [401, 200],
      requests: 2,
      expiries: 0,
      ok: true,
    },
    {
      name: '401 twice: one session expiry',
      refreshed: 'fresh',
      answers: [401, 401],
      requests: 2,
      expiries: 1,
      ok: false,
    },
    {
      name: 'refresh gives nothing: no retry, one session expiry',
      refreshed: null,
      answers: [401],
      requests: 1,
      expiries: 1,
      ok: false,
    },
    {
      name: 'a 403 neither retries nor expires the session',
      refreshed: 'fresh',
      answers: [403],
      requests: 1,
      expiries: 0,
      ok: false,
    },
  ])('$name', async ({ refreshed, answers, requests, expiries, ok }) => {
    const remove = provide('old', refreshed);
    for (const status of answers) fetchMock.mockResolvedValueOnce(json(status, { value: status }));

    const outcome = apiRequest('/workspaces').then(
      (value) => ({ value }),
      (error: unknown) => ({ error }),
    );
    const settled = await outcome;

    expect(fetchMock).toHaveBeenCalledTimes(requests);
    expect(expired).toBe(expiries);
    expect(sentHeaders(0).Authorization).toBe('Bearer old');
    if (requests === 2) expect(sentHeaders(1).Authorization).toBe('Bearer fresh');
    expect('value' in settled).toBe(ok);
    if (!ok) expect((settled as { error: ApiRequestError }).error.status).toBe(answers.at(-1));
    remove();
  });

  it('a refresh that fails (not a dead session) fails the request without signing out', async () => {
    const remove = registerAuthHeaderProvider({
      getHeaders: async () => ({ Authorization: 'Bearer old' }),
      refresh: () => Promise.reject(new Error('Sua sessão expirou. Entre novamente.')),
    });
    fetchMock.mockResolvedValueOnce(json(401, {}));
    await expect(apiRequest('/workspaces')).rejects.toMatchObject({ code: 'NETWORK' });
    expect(fetchMock).toHaveBeenCalledTimes(1);
    expect(expired).toBe(0);
    remove();
  });

  it('sends no Authorization header when the host has no token', async () => {
    const remove = provide(null, null);
    fetchMock.mockResolvedValueOnce(json(200, {}));
    await apiRequest('/workspaces');
    expect(sentHeaders(0)).not.toHaveProperty('Authorization');
    remove();
  });

  it('a download meeting 401 twice fails without signalling session expiry', async () => {
    const remove = provide('old', 'fresh');
    fetchMock.mockResolvedValueOnce(json(401, {})).mockResolvedValueOnce(json(401, {}));
    await expect(apiDownload('/account/export/archive')).rejects.toMatchObject({ status: 401 });
    expect(expired).toBe(0);
    remove();
  });
});

describe('concurrent requests meeting 401', () => {
  // Each refresh the host is asked for rotates the session's refresh token, one after another.
  it.each([
    { refresh: 'gives a token', answer: 'fresh', outcome: 'ok' },
    { refresh: 'fails', answer: new Error('provider unreachable'), outcome: 'NETWORK' },
  ])('share one refresh that $refresh; a later 401 starts another', async ({ answer, outcome }) => {
    let token = 'stale';
    const host = installFakeHost({
      desktop_auth_access_token: () => token,
      desktop_auth_refresh: () => {
        if (answer instanceof Error) throw answer;
        token = answer;
        return token;
      },
    });
    const remove = registerAuthHeaderProvider(desktopHeaderProvider);
    fetchMock.mockImplementation(async (_url, init: RequestInit) =>
      (init.headers as Record<string, string>).Authorization === 'Bearer stale'
        ? json(401, {})
        : json(200, { ok: true }),
    );
    const settle = (path: string) =>
      apiRequest(path).then(
        () => 'ok',
        (error: ApiRequestError) => error.code,
      );

    const release = host.hold('desktop_auth_refresh');
    const outcomes = Promise.all(['/a', '/b', '/c'].map(settle));
    await vi.waitFor(() => expect(fetchMock).toHaveBeenCalledTimes(3));
    await new Promise((resolve) => setTimeout(resolve, 0));
    release();
    expect(await outcomes).toEqual([outcome, outcome, outcome]);
    expect(host.callsOf('desktop_auth_refresh')).toHaveLength(1);

    token = 'stale';
    expect(await settle('/d')).toBe(outcome);
    expect(host.callsOf('desktop_auth_refresh')).toHaveLength(2);
    remove();
  });
});

describe('request shape', () => {
  it('merges headers with the caller last, sends JSON, no-store and no credentials', async () => {
    const remove = provide('tok', null);
    fetchMock.mockResolvedValueOnce(json(200, { ok: true }));
    await apiRequest('/account/preferences', {
      method: 'PATCH',
      body: { locale: 'en' },
      headers: { Authorization: 'Bearer mine', 'X-Extra': '1' },
    });
    const [url, init] = fetchMock.mock.calls[0];
    expect(url).toBe(`${API_BASE_URL}/account/preferences`);
    expect(init).toMatchObject({
      method: 'PATCH',
      body: '{"locale":"en"}',
      cache: 'no-store',
      credentials: 'omit',
      headers: { 'Content-Type': 'application/json', Authorization: 'Bearer mine', 'X-Extra': '1' },
    });
    remove();
  });

  it('public requests carry no auth headers and never retry', async () => {
    const remove = provide('tok', 'fresh');
    fetchMock.mockResolvedValueOnce(json(401, {}));
    await expect(publicRequest('/public/documents/x')).rejects.toMatchObject({ status: 401 });
    expect(fetchMock).toHaveBeenCalledTimes(1);
    expect(sentHeaders(0)).toEqual({});
    expect(expired).toBe(0);
    remove();
  });

  it('gives nothing for 204', async () => {
    fetchMock.mockResolvedValueOnce(new Response(null, { status: 204 }));
    await expect(apiRequest('/x', { method: 'DELETE' })).resolves.toBeUndefined();
  });

  it.each([
    ['http://localhost:5000/api/', 'http://localhost:5000/api'],
    ['https://api.example.test/api///', 'https://api.example.test/api'],
  ])('base URL %s becomes %s', (value, expected) => {
    expect(normalizeBaseUrl(value)).toBe(expected);
  });
});

describe('failures', () => {
  it('a network failure is status 0 "NETWORK" and shows the NETWORK text', async () => {
    fetchMock.mockRejectedValueOnce(new TypeError('Failed to fetch'));
    const error = await apiRequest('/workspaces').catch((caught: unknown) => caught);
    expect(error).toBeInstanceOf(ApiRequestError);
    expect(error).toMatchObject({ name: 'ApiRequestError', status: 0, code: 'NETWORK' });
    expect(errorText(error)).toBe(
      'Sem conexão com o servidor. Verifique sua rede e tente novamente.',
    );
  });

  it('an abort is passed on unchanged', async () => {
    const abort = new DOMException('aborted', 'AbortError');
    fetchMock.mockRejectedValueOnce(abort);
    await expect(apiRequest('/workspaces')).rejects.toBe(abort);
  });

  it.each([
    {
      name: 'the error object of the body',
      response: json(409, {
        error: { code: 'VERSION_CONFLICT', message: 'stale', requestId: 'r-1', details: { a: 1 } },
      }),
      expected: {
        status: 409,
        code: 'VERSION_CONFLICT',
        message: 'stale',
        requestId: 'r-1',
        details: { a: 1 },
      },
    },
    {
      name: 'defaults with the request id header',
      response: json(502, { nope: true }, { 'x-request-id': 'hdr-7' }),
      expected: {
        status: 502,
        code: 'INTERNAL',
        message: 'A API respondeu com status 502.',
        requestId: 'hdr-7',
      },
    },
    {
      name: 'an unreadable body',
      response: new Response('<html>', { status: 500 }),
      expected: {
        status: 500,
        code: 'INTERNAL',
        message: 'A API respondeu com status 500.',
        requestId: undefined,
      },
    },
  ])('reads $name', async ({ response, expected }) => {
    fetchMock.mockResolvedValueOnce(response);
    await expect(apiRequest('/x')).rejects.toMatchObject(expected);
  });
});

it.each([
  ['attachment; filename="notes.zip"', 'notes.zip'],
  ['attachment; FILENAME="Relatório.pdf"', 'Relatório.pdf'],
  ['attachment', null],
  [null, null],
])('file name of %s is %s', (header, expected) => {
  expect(fileNameFrom(header)).toBe(expected);
});

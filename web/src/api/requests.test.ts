import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { registerAuthHeaderProvider } from '../auth/auth-headers';
import { cancelImageLoads, closeCollaborationConnections } from '../auth/sign-out-hooks';
import { ASSET_TIMEOUT_MS, fetchAsset, loadAssetImage } from './assets';
import { SESSION_EXPIRED_EVENT, downloadAccountArchive } from './client';
import { collaborationUrl, openCollaboration } from './collaboration';
import { API_BASE_URL } from './config';

let fetchMock: ReturnType<typeof vi.fn>;
const sent = (call: number) => {
  const [url, init] = fetchMock.mock.calls[call] as [string, RequestInit];
  return { url, ...init, headers: init.headers as Record<string, string> };
};
const bytes = (status: number, headers: Record<string, string> = {}) =>
  new Response(status === 200 ? 'BYTES' : JSON.stringify({ error: { code: 'X' } }), {
    status,
    headers,
  });

beforeEach(() => {
  fetchMock = vi.fn();
  vi.stubGlobal('fetch', fetchMock);
  registerAuthHeaderProvider({
    getHeaders: async () => ({ Authorization: 'Bearer old' }),
    refresh: async () => ({ Authorization: 'Bearer new' }),
  });
});

afterEach(() => {
  vi.useRealTimers();
  cancelImageLoads();
  closeCollaborationConnections();
});

describe('asset content and thumbnails', () => {
  it('fetch with the token and normal caching, retrying once with a fresh token after a 401', async () => {
    fetchMock.mockResolvedValueOnce(bytes(401)).mockResolvedValueOnce(bytes(200));
    const blob = await fetchAsset('ws 1', 'a/1', 'thumbnail');
    expect(await blob.text()).toBe('BYTES');
    expect(sent(0).url).toBe(`${API_BASE_URL}/workspaces/ws%201/assets/a%2F1/thumbnail`);
    expect([sent(0).headers.Authorization, sent(1).headers.Authorization]).toEqual([
      'Bearer old',
      'Bearer new',
    ]);
    expect(sent(0).cache).toBe('default');
    expect(sent(0).credentials).toBe('omit');
  });

  it('fail with the API error when the retry is refused too, without ending the session', async () => {
    const expired = vi.fn();
    window.addEventListener(SESSION_EXPIRED_EVENT, expired);
    fetchMock.mockResolvedValue(bytes(401));
    await expect(fetchAsset('w', 'a', 'content')).rejects.toMatchObject({ status: 401 });
    expect(fetchMock).toHaveBeenCalledTimes(2);
    expect(expired).not.toHaveBeenCalled();
    window.removeEventListener(SESSION_EXPIRED_EVENT, expired);
  });

  it('give up after 15 seconds as a lost connection', async () => {
    vi.useFakeTimers();
    fetchMock.mockImplementation(
      (_url: string, init: RequestInit) =>
        new Promise((_resolve, reject) =>
          init.signal?.addEventListener('abort', () => reject(init.signal?.reason)),
        ),
    );
    const result = fetchAsset('w', 'a', 'content').catch((error: unknown) => error);
    await vi.advanceTimersByTimeAsync(ASSET_TIMEOUT_MS - 1);
    expect(await Promise.race([result, 'pending'])).toBe('pending');
    await vi.advanceTimersByTimeAsync(1);
    expect(await result).toMatchObject({ status: 0, code: 'NETWORK' });
  });

  it('an image in use is cancelled and freed at sign-out', async () => {
    const revoke = vi.fn();
    vi.stubGlobal(
      'URL',
      class extends URL {
        static createObjectURL = () => 'blob:1';
        static revokeObjectURL = revoke;
      },
    );
    fetchMock.mockResolvedValueOnce(bytes(200));
    const shown = await loadAssetImage('w', 'a', 'content');
    expect(shown.url).toBe('blob:1');
    let aborted: AbortSignal | undefined;
    fetchMock.mockImplementationOnce((_url: string, init: RequestInit) => {
      aborted = init.signal ?? undefined;
      return new Promise(() => {});
    });
    void loadAssetImage('w', 'b', 'thumbnail').catch(() => {});
    await vi.waitFor(() => expect(aborted).toBeDefined());

    cancelImageLoads();

    expect(revoke).toHaveBeenCalledWith('blob:1');
    expect(aborted?.aborted).toBe(true);
  });
});

describe('account archive', () => {
  it('downloads with the token and the file name, and a refused retry ends the session', async () => {
    fetchMock.mockResolvedValueOnce(
      bytes(200, { 'content-disposition': 'attachment; FILENAME="tovira-ana.zip"' }),
    );
    await expect(downloadAccountArchive()).resolves.toMatchObject({ fileName: 'tovira-ana.zip' });
    expect(sent(0).url).toBe(`${API_BASE_URL}/account/export/archive`);
    expect(sent(0).headers.Authorization).toBe('Bearer old');

    const expired = vi.fn();
    window.addEventListener(SESSION_EXPIRED_EVENT, expired);
    fetchMock.mockResolvedValue(bytes(401));
    await expect(downloadAccountArchive()).rejects.toMatchObject({ status: 401 });
    expect(expired).toHaveBeenCalledTimes(1);
    window.removeEventListener(SESSION_EXPIRED_EVENT, expired);
  });
});

describe('real-time collaboration', () => {
  it.each([
    ['http://localhost:5000/api', 'ws://localhost:5000/collaboration'],
    ['https://api.tovira.example/api', 'wss://api.tovira.example/collaboration'],
  ])('connects for %s at %s', (base, url) => {
    expect(collaborationUrl(base)).toBe(url);
  });

  class FakeSocket extends EventTarget {
    sent: string[] = [];
    closed = false;
    constructor(readonly url: string) {
      super();
    }
    send(text: string) {
      this.sent.push(text);
    }
    close() {
      this.closed = true;
    }
  }

  it('asks for a ticket, says hello with it, and is closed at sign-out', async () => {
    fetchMock.mockResolvedValueOnce(
      Response.json(
        { ticket: 't-1', mode: 'edit', expiresAt: '2030-01-01T00:00:00Z', pageState: null },
        { status: 201 },
      ),
    );
    let socket!: FakeSocket;
    const connection = openCollaboration(
      { workspaceId: 'w', documentId: 'd', mode: 'edit', includePageState: false },
      (url) => (socket = new FakeSocket(url)) as unknown as WebSocket,
    );
    await vi.waitFor(() => expect(socket).toBeDefined());
    socket.dispatchEvent(new Event('open'));
    await connection.socket;

    expect(sent(0)).toMatchObject({
      url: `${API_BASE_URL}/workspaces/w/documents/d/collaboration-ticket`,
      method: 'POST',
      body: '{"mode":"edit","includePageState":false}',
    });
    expect(socket.url).toBe(collaborationUrl());
    expect(socket.sent.map((text) => JSON.parse(text))).toEqual([{ type: 'hello', ticket: 't-1' }]);

    closeCollaborationConnections();
    expect(socket.closed).toBe(true);
  });

  it('a sign-out during the ticket request cancels it and opens nothing', async () => {
    let signal: AbortSignal | undefined;
    fetchMock.mockImplementationOnce(
      (_url: string, init: RequestInit) =>
        new Promise((_resolve, reject) => {
          signal = init.signal ?? undefined;
          signal?.addEventListener('abort', () => reject(signal?.reason));
        }),
    );
    const connect = vi.fn();
    const connection = openCollaboration(
      { workspaceId: 'w', documentId: 'd', mode: 'view', includePageState: true },
      connect,
    );
    await vi.waitFor(() => expect(signal).toBeDefined());
    closeCollaborationConnections();
    await expect(connection.socket).rejects.toBeDefined();
    expect(connect).not.toHaveBeenCalled();
  });
});

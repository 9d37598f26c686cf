import { registerCollaborationConnection } from '../auth/sign-out-hooks';
import { apiRequest } from './client';
import { API_BASE_URL } from './config';
import { collaborationTicketSchema, parseContract } from './contracts';

export type CollaborationMode = 'view' | 'edit';

export interface TicketRequest {
  workspaceId: string;
  documentId: string;
  mode: CollaborationMode;
  includePageState: boolean;
}

/** A ticket for one real-time connection; the connection itself carries no access token. */
export async function requestCollaborationTicket(
  { workspaceId, documentId, mode, includePageState }: TicketRequest,
  signal?: AbortSignal,
) {
  const segment = encodeURIComponent;
  const path = `/workspaces/${segment(workspaceId)}/documents/${segment(documentId)}/collaboration-ticket`;
  const data = await apiRequest(path, { method: 'POST', body: { mode, includePageState }, signal });
  return parseContract(collaborationTicketSchema, data, 'ticket de colaboração');
}

/** "/collaboration" on the API's host: ws beside http, wss beside https. */
export function collaborationUrl(apiBase: string = API_BASE_URL): string {
  const url = new URL(apiBase);
  url.protocol = url.protocol === 'https:' ? 'wss:' : 'ws:';
  url.pathname = '/collaboration';
  url.search = '';
  return url.href;
}

export interface CollaborationConnection {
  /** The open socket, after the server has been greeted with the ticket. */
  socket: Promise<WebSocket>;
  close(): void;
}

/**
 * Opens a real-time connection for a document: asks for a ticket, connects, and says hello
 * with it as the first message. Until closed, the connection is listed for sign-out.
 */
export function openCollaboration(
  request: TicketRequest,
  connect: (url: string) => WebSocket = (url) => new WebSocket(url),
): CollaborationConnection {
  const controller = new AbortController();
  let socket: WebSocket | null = null;
  const end = () => {
    controller.abort();
    socket?.close();
  };
  const unregister = registerCollaborationConnection(end);
  const opened = (async () => {
    const { ticket } = await requestCollaborationTicket(request, controller.signal);
    if (controller.signal.aborted) throw controller.signal.reason;
    const open = connect(collaborationUrl());
    socket = open;
    await new Promise<void>((resolve, reject) => {
      open.addEventListener('open', () => resolve(), { once: true });
      open.addEventListener('close', () => reject(new Error('collaboration closed')), {
        once: true,
      });
    });
    open.send(JSON.stringify({ type: 'hello', ticket }));
    return open;
  })();
  opened.catch(unregister);
  return {
    socket: opened,
    close() {
      unregister();
      end();
    },
  };
}

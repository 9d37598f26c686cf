// Direct calls to the local stack's workspace API, as another client would make them:
// to set a page up, to edit it "elsewhere", and to read back what a page saved.
import { ADMIN_HEADERS, API_ORIGIN } from './stack.mjs';

const ADMIN = 'http://127.0.0.1:5444/__devstack/workspace-api';

/** The page's HTML for some lines of text, the way the editor stores them. */
export function paragraphs(...lines) {
  const escape = (line) =>
    line.replaceAll('&', '&amp;').replaceAll('<', '&lt;').replaceAll('>', '&gt;');
  return lines.map((line) => `<p>${escape(line)}</p>`).join('');
}

export function workspaceApi(token) {
  async function call(path, { method = 'GET', body } = {}) {
    const response = await fetch(`${API_ORIGIN}/api${path}`, {
      method,
      headers: {
        authorization: `Bearer ${token}`,
        ...(body ? { 'content-type': 'application/json' } : {}),
      },
      body: body && JSON.stringify(body),
    });
    const data = await response.json().catch(() => null);
    if (!response.ok)
      throw new Error(`${method} ${path}: ${response.status} ${JSON.stringify(data)}`);
    return data;
  }
  const contentPath = (workspaceId, documentId) =>
    `/workspaces/${workspaceId}/documents/${documentId}/page-content`;
  const read = (workspaceId, documentId) => call(contentPath(workspaceId, documentId));

  async function write(workspaceId, documentId, html) {
    const current = await read(workspaceId, documentId);
    return call(contentPath(workspaceId, documentId), {
      method: 'PUT',
      body: {
        baseRevision: current.revision,
        payload: {
          format: 'tovira.page.html',
          formatVersion: 1,
          documentId,
          generation: current.generation,
          schemaVersion: current.schemaVersion,
          html,
          json: { type: 'doc', content: [] },
        },
      },
    });
  }

  return {
    read,
    write,
    /** A new page of its own for a test, so tests never share what they edit. */
    async createPage(workspaceId, title, html) {
      const document = await call(`/workspaces/${workspaceId}/documents`, {
        method: 'POST',
        body: { title, kind: 'page', parentId: null, visibility: 'restricted' },
      });
      await write(workspaceId, document.id, html);
      return document.id;
    },
  };
}

/** Stops ("down") or starts ("up") the workspace API's listener; the rest of the stack runs on. */
export async function switchWorkspaceApi(state) {
  const response = await fetch(`${ADMIN}?state=${state}`, {
    method: 'POST',
    headers: ADMIN_HEADERS,
  });
  if (!response.ok) throw new Error(`the API switch answered ${response.status}`);
}

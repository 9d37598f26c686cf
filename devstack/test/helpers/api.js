export const API = 'http://localhost:5000/api';

// A JSON call to the workspace API: { status, headers, body }.
export async function call(path, { token, method = 'GET', body, rawBody, headers = {} } = {}) {
  const response = await fetch(`${API}${path}`, {
    method,
    headers: {
      ...(token ? { authorization: `Bearer ${token}` } : {}),
      ...(body !== undefined || rawBody !== undefined ? { 'content-type': 'application/json' } : {}),
      ...headers,
    },
    body: rawBody ?? (body === undefined ? undefined : JSON.stringify(body)),
  });
  const text = await response.text();
  return { status: response.status, headers: response.headers, body: text ? JSON.parse(text) : null };
}

export function pageSave(content, text, baseRevision = content.revision) {
  return {
    baseRevision,
    payload: {
      format: 'tovira.page.html',
      formatVersion: 1,
      documentId: content.documentId,
      generation: content.generation,
      schemaVersion: content.schemaVersion,
      html: `<p>${text}</p>`,
      json: { type: 'doc', content: [{ type: 'paragraph', content: [{ type: 'text', text }] }] },
    },
  };
}

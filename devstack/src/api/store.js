import { randomUUID } from 'node:crypto';
import { htmlToText } from '../content/page-text.js';

const EMPTY_PAGE = { html: '<p></p>', json: { type: 'doc', content: [{ type: 'paragraph' }] } };

// All SQL of the workspace API; every value travels as a bound parameter.
export function workspaceStore(db) {
  const q = {
    workspaces: db.prepare(`
      SELECT w.id, w.name, m.role FROM workspaces w
      JOIN members m ON m.workspace_id = w.id
      WHERE m.user_id = ? AND m.status = 'active' ORDER BY w.position`),
    membership: db.prepare(`
      SELECT role FROM members WHERE workspace_id = ? AND user_id = ? AND status = 'active'`),
    members: db.prepare(`
      SELECT u.id AS userId, u.name, u.email, m.role, m.status FROM members m
      JOIN users u ON u.id = m.user_id WHERE m.workspace_id = ? ORDER BY m.position`),
    // A restricted document is seen by those it is shared with; nothing is shared here, so
    // that is its creator alone. To anyone else it does not exist.
    documents: db.prepare(`
      SELECT * FROM documents WHERE workspace_id = @workspaceId
        AND (visibility <> 'restricted' OR created_by = @userId)
      ORDER BY position, created_at`),
    document: db.prepare(`
      SELECT * FROM documents WHERE workspace_id = @workspaceId AND id = @documentId
        AND (visibility <> 'restricted' OR created_by = @userId)`),
    nextPosition: db.prepare('SELECT COALESCE(MAX(position), -1) + 1 AS n FROM documents WHERE workspace_id = ?'),
    insertDocument: db.prepare(`
      INSERT INTO documents (id, workspace_id, kind, title, icon, parent_id, visibility, deleted_at, generation,
        content_schema_version, created_by, created_at, updated_at, search_text, position)
      VALUES (@id, @workspaceId, @kind, @title, NULL, @parentId, @visibility, NULL, 1, 1, @userId, @now, @now, '', @position)`),
    content: db.prepare('SELECT * FROM page_contents WHERE document_id = ?'),
    insertContent: db.prepare(`
      INSERT INTO page_contents (document_id, revision, html, json, updated_at, updated_by)
      VALUES (?, 0, ?, ?, ?, ?)`),
    updateContent: db.prepare(`
      UPDATE page_contents SET revision = revision + 1, html = @html, json = @json, updated_at = @now, updated_by = @userId
      WHERE document_id = @documentId AND revision = @baseRevision`),
    touchDocument: db.prepare('UPDATE documents SET updated_at = ?, search_text = ? WHERE id = ?'),
    locale: db.prepare('SELECT locale FROM preferences WHERE user_id = ?'),
    setLocale: db.prepare(`
      INSERT INTO preferences (user_id, locale) VALUES (?, ?)
      ON CONFLICT (user_id) DO UPDATE SET locale = excluded.locale`),
  };

  return {
    workspacesOf: (userId) => q.workspaces.all(userId),
    roleIn: (workspaceId, userId) => q.membership.get(workspaceId, userId)?.role,
    membersOf: (workspaceId) => q.members.all(workspaceId),
    documentsOf: (workspaceId, userId) => q.documents.all({ workspaceId, userId }),
    document: (workspaceId, documentId, userId) => q.document.get({ workspaceId, documentId, userId }),
    pageContent: (documentId) => q.content.get(documentId),

    createDocument: db.transaction(({ workspaceId, userId, title, kind, parentId, visibility }) => {
      const id = `doc-${randomUUID()}`;
      const now = new Date().toISOString();
      const position = q.nextPosition.get(workspaceId).n;
      q.insertDocument.run({ id, workspaceId, kind, title, parentId, visibility, userId, now, position });
      if (kind === 'page') q.insertContent.run(id, EMPTY_PAGE.html, JSON.stringify(EMPTY_PAGE.json), now, userId);
      return q.document.get({ workspaceId, documentId: id, userId });
    }),

    // Saves over baseRevision only; undefined when another save came first.
    savePageContent: db.transaction(({ documentId, baseRevision, html, json, userId }) => {
      const now = new Date().toISOString();
      const { changes } = q.updateContent.run({
        documentId, baseRevision, html, json: json === null ? null : JSON.stringify(json), now, userId,
      });
      if (changes !== 1) return undefined;
      q.touchDocument.run(now, htmlToText(html), documentId);
      return q.content.get(documentId);
    }),

    localeOf: (userId) => q.locale.get(userId)?.locale ?? null,
    setLocale: (userId, locale) => q.setLocale.run(userId, locale),
  };
}

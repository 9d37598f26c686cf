import { hashPassword } from '../idp/passwords.js';
import { checksumOf, htmlToText, textToPage } from '../content/page-text.js';
import { DOCUMENTS, SEED_PASSWORD, USERS, WORKSPACES } from './seed-data.js';

const DAY_MS = 86_400_000;

function insertDocuments(db, workspaceId, rows, now) {
  const insertDocument = db.prepare(`
    INSERT INTO documents (id, workspace_id, kind, title, icon, parent_id, visibility, deleted_at,
      generation, content_schema_version, created_by, created_at, updated_at, search_text, position)
    VALUES (@id, @workspaceId, @kind, @title, @icon, @parentId, 'workspace', @deletedAt,
      1, 1, @createdBy, @createdAt, @updatedAt, @searchText, @position)`);
  const insertContent = db.prepare(`
    INSERT INTO page_contents (document_id, revision, html, json, updated_at, updated_by)
    VALUES (?, 1, ?, ?, ?, ?)`);

  rows.forEach(([id, kind, title, icon, parentId, createdBy, daysAgo, text, deleted], position) => {
    const updatedAt = new Date(now - daysAgo * DAY_MS).toISOString();
    const createdAt = new Date(now - (daysAgo + 30) * DAY_MS).toISOString();
    const page = textToPage(text);
    insertDocument.run({
      id, workspaceId, kind, title, icon, parentId, createdBy, createdAt, updatedAt, position,
      deletedAt: deleted ? new Date(now - DAY_MS).toISOString() : null,
      searchText: kind === 'page' ? htmlToText(page.html) : text,
    });
    if (kind === 'page') {
      insertContent.run(id, page.html, JSON.stringify(page.json), updatedAt, createdBy);
    }
  });
}

export function seedIfEmpty(db) {
  if (db.prepare('SELECT COUNT(*) AS n FROM users').get().n > 0) return;
  const now = Date.now();
  db.transaction(() => {
    const insertUser = db.prepare('INSERT INTO users (id, email, name, password_hash) VALUES (?, ?, ?, ?)');
    for (const user of USERS) {
      insertUser.run(user.id, user.email, user.name, user.canSignIn ? hashPassword(SEED_PASSWORD) : null);
    }
    const insertWorkspace = db.prepare('INSERT INTO workspaces (id, name, position) VALUES (?, ?, ?)');
    const insertMember = db.prepare(
      'INSERT INTO members (workspace_id, user_id, role, status, position) VALUES (?, ?, ?, ?, ?)');
    WORKSPACES.forEach((workspace, position) => {
      insertWorkspace.run(workspace.id, workspace.name, position);
      workspace.members.forEach(([userId, role, status], i) => insertMember.run(workspace.id, userId, role, status, i));
      insertDocuments(db, workspace.id, DOCUMENTS[workspace.id] ?? [], now);
    });
  })();
}


import { checksumOf } from '../content/page-text.js';

// Wire shapes of stored rows.
export function documentMetadata(row, role) {
  return {
    id: row.id,
    kind: row.kind,
    title: row.title,
    icon: row.icon ?? null,
    parentId: row.parent_id ?? null,
    deletedAt: row.deleted_at ?? null,
    permission: role === 'viewer' ? 'view' : 'edit',
    generation: row.generation,
    contentSchemaVersion: row.content_schema_version,
    updatedAt: row.updated_at,
    createdBy: row.created_by,
  };
}

export function pageContent(content, document) {
  return {
    documentId: content.document_id,
    generation: document.generation,
    engine: 'tovira.page.html',
    schemaVersion: document.content_schema_version,
    revision: content.revision,
    html: content.html,
    json: content.json === null ? null : JSON.parse(content.json),
    checksum: checksumOf(content.html),
    byteSize: Buffer.byteLength(content.html, 'utf8'),
    updatedAt: content.updated_at,
    updatedBy: content.updated_by,
  };
}

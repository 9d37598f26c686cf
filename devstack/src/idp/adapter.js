// Storage of the provider's sessions, grants, codes and tokens in SQLite.
const epoch = () => Math.floor(Date.now() / 1000);

export function sqliteAdapterFactory(db) {
  const statements = {
    upsert: db.prepare(`
      INSERT INTO oidc_payloads (model, id, payload, grant_id, user_code, uid, expires_at, consumed_at)
      VALUES (@model, @id, @payload, @grantId, @userCode, @uid, @expiresAt, NULL)
      ON CONFLICT (model, id) DO UPDATE SET payload = excluded.payload, grant_id = excluded.grant_id,
        user_code = excluded.user_code, uid = excluded.uid, expires_at = excluded.expires_at`),
    find: db.prepare('SELECT payload, expires_at, consumed_at FROM oidc_payloads WHERE model = ? AND id = ?'),
    findByUid: db.prepare('SELECT id FROM oidc_payloads WHERE model = ? AND uid = ?'),
    findByUserCode: db.prepare('SELECT id FROM oidc_payloads WHERE model = ? AND user_code = ?'),
    consume: db.prepare('UPDATE oidc_payloads SET consumed_at = ? WHERE model = ? AND id = ?'),
    destroy: db.prepare('DELETE FROM oidc_payloads WHERE model = ? AND id = ?'),
    revokeByGrantId: db.prepare('DELETE FROM oidc_payloads WHERE grant_id = ?'),
    purge: db.prepare('DELETE FROM oidc_payloads WHERE expires_at IS NOT NULL AND expires_at < ?'),
  };
  statements.purge.run(epoch());

  return class SqliteAdapter {
    constructor(model) {
      this.model = model;
    }

    async upsert(id, payload, expiresIn) {
      statements.upsert.run({
        model: this.model,
        id,
        payload: JSON.stringify(payload),
        grantId: payload.grantId ?? null,
        userCode: payload.userCode ?? null,
        uid: payload.uid ?? null,
        expiresAt: typeof expiresIn === 'number' ? epoch() + expiresIn : null,
      });
    }

    async find(id) {
      const row = statements.find.get(this.model, id);
      if (!row || (row.expires_at !== null && row.expires_at < epoch())) return undefined;
      const payload = JSON.parse(row.payload);
      return row.consumed_at === null ? payload : { ...payload, consumed: row.consumed_at };
    }

    async findByUid(uid) {
      const row = statements.findByUid.get(this.model, uid);
      return row ? this.find(row.id) : undefined;
    }

    async findByUserCode(userCode) {
      const row = statements.findByUserCode.get(this.model, userCode);
      return row ? this.find(row.id) : undefined;
    }

    async consume(id) {
      statements.consume.run(epoch(), this.model, id);
    }

    async destroy(id) {
      statements.destroy.run(this.model, id);
    }

    async revokeByGrantId(grantId) {
      statements.revokeByGrantId.run(grantId);
    }
  };
}

import { verifyPassword } from './passwords.js';

export function accountStore(db) {
  const byId = db.prepare('SELECT id, email, name FROM users WHERE id = ?');
  const byEmail = db.prepare('SELECT id, password_hash FROM users WHERE email = ? COLLATE NOCASE');

  function claimsOf(user) {
    return { sub: user.id, name: user.name, email: user.email, email_verified: true };
  }

  return {
    // Account lookup in the shape the provider asks for.
    async findAccount(_ctx, sub) {
      const user = byId.get(sub);
      if (!user) return undefined;
      return { accountId: user.id, claims: async () => claimsOf(user) };
    },
    claimsFor(sub) {
      const user = byId.get(sub);
      return user ? claimsOf(user) : undefined;
    },
    // The account id for a correct e-mail and password, otherwise undefined.
    authenticate(email, password) {
      const row = byEmail.get(String(email).trim());
      if (!row || !row.password_hash) return undefined;
      return verifyPassword(String(password), row.password_hash) ? row.id : undefined;
    },
  };
}

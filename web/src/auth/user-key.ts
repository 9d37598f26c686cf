const DRAFT_PREFIXES = ['tovira:poc:page:', 'tovira:poc:board:'];

/** The storage-safe form of a user's subject, used to scope local drafts. */
export function userKey(sub: string): string {
  const key = sub
    .trim()
    .replace(/[^A-Za-z0-9_:.@-]/g, '_')
    .slice(0, 120);
  return key || 'anon';
}

/** Removes the user's local page and board drafts; other users' drafts stay. */
export function removeUserDrafts(sub: string, storage: Storage = window.localStorage): void {
  const prefixes = DRAFT_PREFIXES.map((prefix) => `${prefix}${userKey(sub)}:`);
  const doomed: string[] = [];
  for (let index = 0; index < storage.length; index += 1) {
    const key = storage.key(index);
    if (key && prefixes.some((prefix) => key.startsWith(prefix))) doomed.push(key);
  }
  for (const key of doomed) storage.removeItem(key);
}

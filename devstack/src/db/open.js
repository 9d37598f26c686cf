import fs from 'node:fs';
import path from 'node:path';
import Database from 'better-sqlite3';
import { SCHEMA } from './schema.js';
import { seedIfEmpty } from './seed.js';

const PRIVATE_FILE = 0o600;

// The database holds the provider's signing and cookie keys, sessions and refresh tokens: only
// its user may read it. A folder the stack makes is private too (an existing one is left as it
// is: it may be shared, like /tmp). SQLite gives the -wal and -shm files the database's mode.
function preparePrivateFile(dbPath) {
  fs.mkdirSync(path.dirname(dbPath), { recursive: true, mode: 0o700 });
  fs.closeSync(fs.openSync(dbPath, 'a', PRIVATE_FILE));
  for (const file of [dbPath, `${dbPath}-wal`, `${dbPath}-shm`, `${dbPath}-journal`]) {
    try {
      fs.chmodSync(file, PRIVATE_FILE);
    } catch (err) {
      if (err.code !== 'ENOENT') throw err;
    }
  }
}

// Opens (creating and seeding on first use) the one database the whole stack shares.
export function openDatabase(dbPath) {
  preparePrivateFile(dbPath);
  const db = new Database(dbPath);
  db.pragma('journal_mode = WAL');
  db.pragma('foreign_keys = ON');
  db.exec(SCHEMA);
  seedIfEmpty(db);
  return db;
}

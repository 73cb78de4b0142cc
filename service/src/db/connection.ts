import Database from "better-sqlite3";
import { mkdirSync } from "node:fs";
import path from "node:path";
import { migrations as builtIn, type Migration } from "./migrations.ts";

export type Db = Database.Database;

export const DATABASE_FILE = "quorix.sqlite3";

/**
 * Opens (creating if needed) the service database in `dataDir` and brings its schema up to date.
 * WAL mode keeps readers (the pollers) from waiting on the engine's writes; every write that spans
 * several rows runs in one transaction.
 */
export function openDatabase(dataDir: string, extra: Migration[] = []): Db {
  mkdirSync(dataDir, { recursive: true });
  const db = new Database(path.join(dataDir, DATABASE_FILE));
  db.pragma("journal_mode = WAL");
  db.pragma("synchronous = NORMAL");
  db.pragma("foreign_keys = ON");
  db.pragma("busy_timeout = 5000");
  migrate(db, [...builtIn, ...extra]);
  cacheStatements(db);
  return db;
}

/**
 * Makes `db.prepare` return one compiled statement per SQL text. Compiling costs more than
 * running the small queries of a poll, and the set of SQL texts is fixed by the code. Shared
 * statements must keep their default mode: call no `pluck`, `raw` or `expand` on them.
 */
function cacheStatements(db: Db): void {
  const compile = db.prepare.bind(db);
  const cache = new Map<string, Database.Statement>();
  (db as { prepare: (sql: string) => Database.Statement }).prepare = (sql: string) => {
    let statement = cache.get(sql);
    if (!statement) {
      statement = compile(sql);
      cache.set(sql, statement);
    }
    return statement;
  };
}

export function migrate(db: Db, list: Migration[]): void {
  db.exec(`CREATE TABLE IF NOT EXISTS schema_migrations (
    version INTEGER PRIMARY KEY, name TEXT NOT NULL, applied_at TEXT NOT NULL)`);
  const applied = new Set((db.prepare("SELECT version FROM schema_migrations").all() as { version: number }[]).map((row) => row.version));
  const ordered = [...list].sort((a, b) => a.version - b.version);
  for (const migration of ordered) {
    if (applied.has(migration.version)) continue;
    db.transaction(() => {
      db.exec(migration.sql);
      db.prepare("INSERT INTO schema_migrations (version, name, applied_at) VALUES (?, ?, ?)").run(migration.version, migration.name, new Date().toISOString());
    })();
  }
}

/**
 * Numbered schema migrations, applied in order and recorded in `schema_migrations`. A migration is
 * never edited once released: a change of schema is a new entry at the end of the list. Areas of a
 * later part of the service add their tables the same way.
 */
export interface Migration {
  version: number;
  name: string;
  sql: string;
}

export const migrations: Migration[] = [
  {
    version: 1,
    name: "accounts",
    sql: `
      CREATE TABLE users (
        id TEXT PRIMARY KEY,
        email TEXT NOT NULL UNIQUE COLLATE NOCASE,
        password_hash TEXT,
        display_name TEXT NOT NULL DEFAULT '',
        verified INTEGER NOT NULL DEFAULT 0,
        plan_code TEXT NOT NULL DEFAULT 'free',
        referral_credits INTEGER NOT NULL DEFAULT 0,
        locale TEXT NOT NULL DEFAULT 'ru',
        theme TEXT NOT NULL DEFAULT 'dark',
        accent TEXT NOT NULL DEFAULT 'sky',
        ref_code TEXT NOT NULL UNIQUE,
        referred_by TEXT,
        created_at TEXT NOT NULL
      );
      CREATE TABLE sessions (
        token_hash TEXT PRIMARY KEY,
        user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
        created_at INTEGER NOT NULL,
        expires_at INTEGER NOT NULL
      );
      CREATE INDEX sessions_user ON sessions(user_id);
      CREATE TABLE email_codes (
        email TEXT NOT NULL COLLATE NOCASE,
        purpose TEXT NOT NULL,
        code_hash TEXT NOT NULL,
        expires_at INTEGER NOT NULL,
        attempts INTEGER NOT NULL DEFAULT 0,
        sent_at INTEGER NOT NULL,
        PRIMARY KEY (email, purpose)
      );
      CREATE TABLE email_sends (
        email TEXT NOT NULL COLLATE NOCASE,
        purpose TEXT NOT NULL,
        ts INTEGER NOT NULL
      );
      CREATE INDEX email_sends_email ON email_sends(email, ts);
      CREATE TABLE login_failures (
        email TEXT NOT NULL COLLATE NOCASE,
        ts INTEGER NOT NULL
      );
      CREATE INDEX login_failures_email ON login_failures(email, ts);
      CREATE TABLE dev_mailbox (
        id INTEGER PRIMARY KEY AUTOINCREMENT,
        email TEXT NOT NULL COLLATE NOCASE,
        subject TEXT NOT NULL,
        purpose TEXT NOT NULL,
        code TEXT NOT NULL,
        ts TEXT NOT NULL
      );
      CREATE INDEX dev_mailbox_email ON dev_mailbox(email);
      CREATE TABLE device_grants (
        device_code_hash TEXT PRIMARY KEY,
        user_code TEXT NOT NULL UNIQUE,
        status TEXT NOT NULL,
        user_id TEXT REFERENCES users(id) ON DELETE CASCADE,
        interval_s INTEGER NOT NULL,
        created_at INTEGER NOT NULL,
        expires_at INTEGER NOT NULL,
        last_poll_at INTEGER
      );
    `,
  },
  {
    version: 2,
    name: "projects_and_tasks",
    sql: `
      CREATE TABLE projects (
        id TEXT PRIMARY KEY,
        user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
        name TEXT NOT NULL,
        project_dir TEXT NOT NULL,
        folder_path TEXT NOT NULL DEFAULT '',
        local INTEGER NOT NULL DEFAULT 0,
        archived INTEGER NOT NULL DEFAULT 0,
        preset_slug TEXT,
        created_at TEXT NOT NULL,
        updated_at TEXT NOT NULL
      );
      CREATE INDEX projects_user ON projects(user_id, archived);
      CREATE TABLE tasks (
        id TEXT PRIMARY KEY,
        user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
        project_id TEXT REFERENCES projects(id) ON DELETE SET NULL,
        project_dir TEXT,
        project_name TEXT,
        title TEXT NOT NULL,
        prompt TEXT NOT NULL,
        status TEXT NOT NULL,
        execution TEXT NOT NULL,
        execution_os TEXT,
        auto_exec INTEGER NOT NULL,
        auto_resume INTEGER NOT NULL,
        model TEXT,
        archived INTEGER NOT NULL DEFAULT 0,
        last_error TEXT,
        failure_reason TEXT,
        engine_cursor INTEGER NOT NULL DEFAULT 0,
        engine_state TEXT NOT NULL DEFAULT '{}',
        created_at TEXT NOT NULL,
        updated_at TEXT NOT NULL,
        finished_at TEXT
      );
      CREATE INDEX tasks_user ON tasks(user_id, archived, created_at);
      CREATE INDEX tasks_status ON tasks(status);
      CREATE TABLE task_events (
        id INTEGER PRIMARY KEY AUTOINCREMENT,
        task_id TEXT NOT NULL REFERENCES tasks(id) ON DELETE CASCADE,
        seq INTEGER NOT NULL,
        kind TEXT NOT NULL,
        data TEXT NOT NULL,
        ts TEXT NOT NULL,
        UNIQUE (task_id, seq)
      );
      CREATE TABLE task_messages (
        id INTEGER PRIMARY KEY AUTOINCREMENT,
        task_id TEXT NOT NULL REFERENCES tasks(id) ON DELETE CASCADE,
        role TEXT NOT NULL,
        content TEXT NOT NULL,
        created_at TEXT NOT NULL
      );
      CREATE INDEX task_messages_task ON task_messages(task_id, id);
      CREATE TABLE approvals (
        id TEXT PRIMARY KEY,
        task_id TEXT NOT NULL REFERENCES tasks(id) ON DELETE CASCADE,
        user_id TEXT NOT NULL,
        action_index INTEGER NOT NULL,
        reason TEXT NOT NULL,
        agent TEXT NOT NULL,
        status TEXT NOT NULL,
        payload TEXT NOT NULL,
        created_at TEXT NOT NULL,
        decided_at TEXT,
        UNIQUE (task_id, action_index)
      );
      CREATE INDEX approvals_user ON approvals(user_id, status);
      CREATE TABLE local_jobs (
        id TEXT PRIMARY KEY,
        task_id TEXT NOT NULL REFERENCES tasks(id) ON DELETE CASCADE,
        user_id TEXT NOT NULL,
        action_index INTEGER NOT NULL,
        type TEXT NOT NULL,
        status TEXT NOT NULL,
        payload TEXT NOT NULL,
        result TEXT,
        created_at TEXT NOT NULL,
        accepted_at TEXT,
        finished_at TEXT,
        UNIQUE (task_id, action_index)
      );
      CREATE INDEX local_jobs_task ON local_jobs(task_id, status);
      CREATE TABLE usage (
        id INTEGER PRIMARY KEY AUTOINCREMENT,
        user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
        task_id TEXT,
        project_id TEXT,
        model TEXT NOT NULL,
        tokens INTEGER NOT NULL,
        reasoning_tokens INTEGER NOT NULL DEFAULT 0,
        cost_minor INTEGER NOT NULL DEFAULT 0,
        empty INTEGER NOT NULL DEFAULT 0,
        ts INTEGER NOT NULL
      );
      CREATE INDEX usage_user_ts ON usage(user_id, ts);
      CREATE INDEX usage_task ON usage(task_id);
      CREATE TABLE integrations (
        user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
        kind TEXT NOT NULL,
        value TEXT NOT NULL,
        updated_at TEXT NOT NULL,
        PRIMARY KEY (user_id, kind)
      );
    `,
  },
  {
    version: 3,
    name: "workspace_tools_and_commerce",
    sql: `
      CREATE TABLE snippets (
        id TEXT PRIMARY KEY,
        user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
        name TEXT NOT NULL,
        language TEXT NOT NULL DEFAULT '',
        content TEXT NOT NULL,
        created_at TEXT NOT NULL,
        updated_at TEXT NOT NULL
      );
      CREATE INDEX snippets_user ON snippets(user_id, created_at);
      CREATE TABLE kb_sets (
        id INTEGER PRIMARY KEY AUTOINCREMENT,
        user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
        project_dir TEXT NOT NULL,
        files INTEGER NOT NULL,
        chunks INTEGER NOT NULL,
        indexed_at TEXT NOT NULL,
        UNIQUE (user_id, project_dir)
      );
      CREATE VIRTUAL TABLE kb_chunks USING fts5(
        body, path UNINDEXED, set_id UNINDEXED, start_line UNINDEXED, end_line UNINDEXED,
        tokenize = "unicode61 remove_diacritics 2"
      );
      CREATE TRIGGER kb_sets_drop_chunks AFTER DELETE ON kb_sets
      BEGIN
        DELETE FROM kb_chunks WHERE set_id = OLD.id;
      END;
      CREATE TABLE payments (
        id TEXT PRIMARY KEY,
        user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
        plan_code TEXT NOT NULL,
        duration_months INTEGER NOT NULL,
        total_rub INTEGER NOT NULL,
        credits_used INTEGER NOT NULL,
        amount_rub INTEGER NOT NULL,
        status TEXT NOT NULL,
        created_at TEXT NOT NULL,
        decided_at TEXT
      );
      CREATE INDEX payments_user ON payments(user_id, created_at);
      ALTER TABLE users ADD COLUMN plan_until TEXT;
      CREATE TABLE idea_sends (
        email TEXT NOT NULL COLLATE NOCASE,
        day TEXT NOT NULL,
        language TEXT NOT NULL,
        ts TEXT NOT NULL,
        PRIMARY KEY (email, day)
      );
      CREATE TABLE lead_requests (
        email TEXT NOT NULL COLLATE NOCASE,
        ts TEXT NOT NULL
      );
      -- An invitation counts once the invited address is confirmed, so unconfirmed sign-ups
      -- cannot be used to collect bonus credits.
      CREATE TRIGGER referral_bonus_on_verify AFTER UPDATE OF verified ON users
        WHEN OLD.verified = 0 AND NEW.verified = 1 AND NEW.referred_by IS NOT NULL
      BEGIN
        UPDATE users SET referral_credits = referral_credits + 100 WHERE id = NEW.referred_by;
      END;
    `,
  },
  {
    version: 4,
    name: "idempotency_keys",
    sql: `
      CREATE TABLE idempotency_keys (
        user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
        key TEXT NOT NULL,
        fingerprint TEXT NOT NULL,
        status INTEGER NOT NULL,
        body TEXT NOT NULL,
        headers TEXT NOT NULL,
        created_at INTEGER NOT NULL,
        PRIMARY KEY (user_id, key)
      );
      CREATE INDEX idempotency_keys_created ON idempotency_keys(created_at);
    `,
  },
  {
    version: 5,
    name: "task_agent",
    sql: `
      ALTER TABLE tasks ADD COLUMN agent TEXT;
    `,
  },
];

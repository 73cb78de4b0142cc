import type { TaskEvent } from "@quorix/protocol";
import { isoNow, parseJson } from "../util.ts";
import type { StoreContext } from "./store-context.ts";

/**
 * Task events: an append-only list per task, numbered from 1 (`seq`), each with a
 * `kind`, a `data` object and a time stamp. The scripted agent appends them; the chat polls them.
 */
interface EventRow {
  seq: number;
  kind: string;
  data: string;
  ts: string;
}

/** Appends an event with the next sequence number of its task and returns it. */
export function appendEvent(ctx: StoreContext, taskId: string, kind: string, data: Record<string, unknown>): TaskEvent {
  const ts = isoNow(ctx.now());
  const row = ctx.db.prepare("SELECT COALESCE(MAX(seq), 0) + 1 AS seq FROM task_events WHERE task_id = ?").get(taskId) as { seq: number };
  ctx.db.prepare("INSERT INTO task_events (task_id, seq, kind, data, ts) VALUES (?, ?, ?, ?, ?)").run(taskId, row.seq, kind, JSON.stringify(data), ts);
  ctx.db.prepare("UPDATE tasks SET updated_at = ? WHERE id = ?").run(ts, taskId);
  return { seq: row.seq, kind, data, ts };
}

export function listEvents(ctx: StoreContext, taskId: string, afterSeq = 0): TaskEvent[] {
  const rows = ctx.db.prepare("SELECT seq, kind, data, ts FROM task_events WHERE task_id = ? AND seq > ? ORDER BY seq").all(taskId, afterSeq) as EventRow[];
  return rows.map((row) => ({ seq: row.seq, kind: row.kind, data: parseJson<Record<string, unknown>>(row.data, {}), ts: row.ts }));
}

/** The JSON text of `listEvents`, built without parsing the stored data. */
export function eventsJson(ctx: StoreContext, taskId: string, afterSeq = 0): string {
  const rows = ctx.db.prepare("SELECT seq, kind, data, ts FROM task_events WHERE task_id = ? AND seq > ? ORDER BY seq").all(taskId, afterSeq) as EventRow[];
  return `[${rows.map((row) => `{"seq":${row.seq},"kind":${JSON.stringify(row.kind)},"data":${row.data},"ts":${JSON.stringify(row.ts)}}`).join(",")}]`;
}

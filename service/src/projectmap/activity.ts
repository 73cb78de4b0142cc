import type { AppContext } from "../context.ts";
import { projectTaskIds, type ProjectRow } from "../store/projects.ts";
import { parseJson } from "../util.ts";

export interface ActivityEvent {
  id: number;
  kind: string;
  text?: string;
  title: string;
  created_at: string;
}

/** Event kinds worth a line in the live feed; streaming and bookkeeping events stay out. */
export const FEED_KINDS = new Set([
  "task_started", "task_done", "task_completed", "task_failed", "task_cancelled", "task_report", "step_summary",
  "approval_requested", "approval_decided", "patch_applied", "plan_ready", "command_executed", "task_paused_limit", "task_resumed",
]);

/** How many stored events one poll looks through at most; the cursor still moves past all of them. */
export const SCAN_LIMIT = 500;

function firstLine(text: unknown, max = 140): string {
  const line = typeof text === "string" ? text.trim().split("\n")[0] ?? "" : "";
  return line.length > max ? `${line.slice(0, max - 1)}…` : line;
}

function describe(kind: string, data: Record<string, unknown>, ru: boolean): string | undefined {
  switch (kind) {
    case "task_started": return ru ? "Задача запущена" : "Task started";
    case "task_done": return ru ? `Задача завершена: ${String(data.status ?? "done")}` : `Task finished: ${String(data.status ?? "done")}`;
    case "task_completed": return ru ? "Задача выполнена" : "Task completed";
    case "task_failed": return firstLine(data.error) || (ru ? "Задача не удалась" : "Task failed");
    case "task_cancelled": return ru ? "Задача остановлена" : "Task stopped";
    case "task_report": return firstLine(data.text) || undefined;
    case "step_summary": return firstLine(data.summary) || undefined;
    case "approval_requested": return firstLine(data.reason) || (ru ? "Нужно подтверждение" : "Approval needed");
    case "approval_decided": return ru ? `Решение: ${String(data.decision ?? "")}` : `Decision: ${String(data.decision ?? "")}`;
    case "patch_applied": {
      const paths = (Array.isArray(data.results) ? data.results : []).map((item) => (item && typeof item === "object" ? String((item as { path?: unknown }).path ?? "") : "")).filter(Boolean);
      return `${ru ? "Файлы" : "Files"}: ${paths.slice(0, 4).join(", ")}${paths.length > 4 ? ` +${paths.length - 4}` : ""}`;
    }
    case "plan_ready": return ru ? `План готов: шагов ${Array.isArray(data.plan) ? data.plan.length : 0}` : `Plan ready: ${Array.isArray(data.plan) ? data.plan.length : 0} steps`;
    case "command_executed": {
      const cmd = Array.isArray(data.cmd) ? data.cmd.join(" ") : String(data.cmd ?? "");
      return `$ ${firstLine(cmd, 100)} → ${data.exit_code === null || data.exit_code === undefined ? "?" : String(data.exit_code)}`;
    }
    default: return undefined;
  }
}

/** Feed events of a project's tasks after `sinceId`, oldest first, with the new cursor. */
export function projectActivity(ctx: AppContext, project: ProjectRow, sinceId: number, locale: string): { events: ActivityEvent[]; last_id: number } {
  const ids = projectTaskIds(ctx, project);
  if (ids.length === 0) return { events: [], last_id: sinceId };
  const rows = ctx.db.prepare(`SELECT e.id AS id, e.kind AS kind, e.data AS data, e.ts AS ts, t.title AS title FROM task_events e
    JOIN tasks t ON t.id = e.task_id WHERE e.task_id IN (SELECT value FROM json_each(?)) AND e.id > ? ORDER BY e.id LIMIT ?`)
    .all(JSON.stringify(ids), sinceId, SCAN_LIMIT) as { id: number; kind: string; data: string; ts: string; title: string }[];
  const ru = locale !== "en";
  const events: ActivityEvent[] = [];
  for (const row of rows) {
    if (!FEED_KINDS.has(row.kind)) continue;
    const event: ActivityEvent = { id: row.id, kind: row.kind, title: row.title, created_at: row.ts };
    const text = describe(row.kind, parseJson<Record<string, unknown>>(row.data, {}), ru);
    if (text) event.text = text;
    events.push(event);
  }
  return { events, last_id: rows.length > 0 ? rows[rows.length - 1]!.id : sinceId };
}

import type { Task, TaskDiagnosis, TaskEvent, TaskExport } from "@quorix/protocol";
import type { AppContext, Area } from "../context.ts";
import type { EngineState } from "../engine/engine.ts";
import { invalid } from "../http/errors.ts";
import type { Req } from "../http/router.ts";
import { optBool, optEnum, optString, queryFlag, reqString } from "../http/validate.ts";
import { isKnownModel } from "../llm/models.ts";
import { AGENTS } from "../agents/catalogue.ts";
import { serverProjectByDir, type ProjectRow } from "../store/projects.ts";
import { listEvents } from "../store/task-events.ts";
import { getTask, insertTask, listMessages, listUserTasks, renameTask, setTaskArchived, toTask, type TaskRow } from "../store/tasks.ts";
import { taskCallStats } from "../store/usage.ts";
import { parseJson, slugify } from "../util.ts";
import { assertWithinLimits } from "./limits.ts";
import { ownProject, ownTask } from "./ownership.ts";
import { isLocalAbsolute } from "../folders/workspace-paths.ts";

/** Creates a task from a validated POST /tasks body and starts its runner. */
function createTask(ctx: AppContext, req: Req): Task {
  const body = req.body;
  const userId = req.user!.id;
  const title = reqString(body, "title", { max: 200 });
  const prompt = reqString(body, "prompt", { max: 100_000 });
  const autoResume = optBool(body, "auto_resume") ?? true;
  const autoExec = optBool(body, "auto_exec") ?? false;
  const execution = optEnum(body, "execution", ["local", "server"] as const) ?? "server";
  const executionOs = optEnum(body, "execution_os", ["windows", "macos", "linux"] as const) ?? null;
  const projectIdIn = optString(body, "project_id", { max: 64 }) || null;
  let projectName = optString(body, "project_name", { max: 200 }) || null;
  const projectDirIn = optString(body, "project_dir", { max: 1024 }) || null;
  const model = optString(body, "model", { max: 64 }) || null;
  if (model && !isKnownModel(model)) throw invalid("model", "unknown model or level");
  const agent = optString(body, "agent", { max: 64 }) || null;
  if (agent && !AGENTS.some((known) => known.id === agent)) throw invalid("agent", "unknown agent");
  if (execution === "local" && !executionOs) throw invalid("execution_os", "required when execution is local");
  if (execution === "local" && (!projectDirIn || !isLocalAbsolute(projectDirIn))) {
    throw invalid("project_dir", "must be an absolute local folder when execution is local");
  }
  let project: ProjectRow | null = projectIdIn ? ownProject(ctx, userId, projectIdIn) : null;
  let projectDir: string | null;
  if (execution === "local") {
    projectDir = projectDirIn;
  } else if (project) {
    projectDir = project.project_dir;
  } else if (projectDirIn) {
    // A server task works only in a folder of the user's own projects; any other folder is ignored.
    project = serverProjectByDir(ctx, userId, projectDirIn);
    projectDir = project?.project_dir ?? null;
  } else {
    projectDir = null;
  }
  projectName ??= project?.name ?? null;
  assertWithinLimits(ctx, userId);
  const id = insertTask(ctx, {
    userId, projectId: project?.id ?? null, projectDir, projectName, title, prompt, execution,
    executionOs: execution === "local" ? executionOs : null, autoExec, autoResume, model: model === "auto" ? null : model, agent,
  });
  ctx.engine.start(id);
  return toTask(getTask(ctx, id)!);
}

function diagnosis(ctx: AppContext, task: TaskRow): TaskDiagnosis {
  const state = parseJson<EngineState>(task.engine_state, {});
  const calls = taskCallStats(ctx, task.id);
  const result: TaskDiagnosis = {
    status: task.status,
    doom_loop_hits: Math.max(0, (state.retries ?? 0) - 1),
    calls: { total: calls.total, empty: calls.empty, reasoning_tokens: calls.reasoning },
  };
  if (state.stop_reason) result.stop_reason = state.stop_reason;
  if (state.stop_detail) result.stop_reason_detail = state.stop_detail;
  if (state.verification) result.verification = state.verification;
  if (state.finish_summary) result.finish_summary = state.finish_summary;
  return result;
}

function exportMarkdown(ctx: AppContext, task: TaskRow): TaskExport {
  const events = listEvents(ctx, task.id);
  const messages = listMessages(ctx, task.id);
  const lines: string[] = [`# ${task.title}`, ""];
  lines.push(`- Status: ${task.status}`, `- Created: ${task.created_at}`);
  if (task.project_name || task.project_dir) lines.push(`- Project: ${[task.project_name, task.project_dir].filter(Boolean).join(" · ")}`);
  if (task.model) lines.push(`- Model: ${task.model}`);
  if (task.last_error) lines.push(`- Error: ${task.last_error}`);
  lines.push("", "## Conversation", "");
  for (const message of messages) {
    lines.push(`### ${message.role === "user" ? "User" : message.role === "assistant" ? "Assistant" : "System"} · ${message.created_at}`, "", message.content, "");
  }
  const activity = events.filter((event) => ["plan_ready", "command_result", "patch_applied", "step_summary"].includes(event.kind));
  if (activity.length > 0) {
    lines.push("## Activity", "");
    for (const event of activity) lines.push(...activityLines(event));
    lines.push("");
  }
  return { markdown: `${lines.join("\n").trimEnd()}\n`, filename: `${slugify(task.title, "chat")}.md` };
}

function activityLines(event: TaskEvent): string[] {
  const data = event.data;
  switch (event.kind) {
    case "plan_ready":
      return ((data.plan as { name?: string; detail?: string }[] | undefined) ?? []).map((entry, index) => `${index + 1}. ${entry.name ?? ""}${entry.detail ? ` — ${entry.detail}` : ""}`);
    case "command_result": {
      const cmd = Array.isArray(data.cmd) ? data.cmd.join(" ") : String(data.cmd ?? "");
      return [`- \`${cmd}\` → exit ${data.exit_code ?? "—"}`];
    }
    case "patch_applied":
      return ((data.results as { path: string; ok: boolean }[] | undefined) ?? []).map((result) => `- ${result.ok ? "✎" : "✗"} \`${result.path}\``);
    default:
      return [`- ${String(data.summary ?? "")}`];
  }
}

export const tasksArea: Area = {
  name: "tasks",
  register(ctx) {
    const { api } = ctx.router;

    /** The user's tasks, newest first: `?archived=true` for the archive, `?q=` to search titles and prompts, `?project_id=`. */
    api.get("/tasks", (req): Task[] => {
      const search = (req.query.get("q") ?? "").trim().slice(0, 200);
      return listUserTasks(ctx, req.user!.id, { archived: queryFlag(req.query, "archived"), search, projectId: req.query.get("project_id") }).map(toTask);
    });

    api.post("/tasks", (req) => createTask(ctx, req));

    api.get("/tasks/:id", (req): Task => toTask(ownTask(ctx, req.user!.id, req.params.id!)));

    api.patch("/tasks/:id", (req): Task => {
      const task = ownTask(ctx, req.user!.id, req.params.id!);
      const title = reqString(req.body, "title", { max: 200 });
      renameTask(ctx, task.id, title);
      return toTask(getTask(ctx, task.id)!);
    });

    api.del("/tasks/:id", (req) => {
      const task = ownTask(ctx, req.user!.id, req.params.id!);
      ctx.engine.deleteTasks([task.id]);
      return { ok: true };
    });

    const setArchived = (req: Req, archived: boolean): Task => {
      const task = ownTask(ctx, req.user!.id, req.params.id!);
      setTaskArchived(ctx, task.id, archived);
      return toTask(getTask(ctx, task.id)!);
    };
    api.post("/tasks/:id/archive", (req) => setArchived(req, true));
    api.post("/tasks/:id/restore", (req) => setArchived(req, false));

    api.post("/tasks/:id/cancel", (req): Task => {
      const task = ownTask(ctx, req.user!.id, req.params.id!);
      ctx.engine.cancel(task.id);
      return toTask(getTask(ctx, task.id)!);
    });

    /** Lets a task paused by limits go on when tokens are back (for tasks made without `auto_resume`). */
    api.post("/tasks/:id/resume", (req): Task => {
      const task = ownTask(ctx, req.user!.id, req.params.id!);
      if (task.status === "paused_limit" || task.status === "paused_user") ctx.engine.requestResume(task.id);
      return toTask(getTask(ctx, task.id)!);
    });

    api.get("/tasks/:id/diagnosis", (req): TaskDiagnosis => diagnosis(ctx, ownTask(ctx, req.user!.id, req.params.id!)));

    /** The live stream of a task: only its owner, with a one-time ticket. */
    ctx.ws.route("/ws/tasks/:id", ({ params, user }) => {
      const task = getTask(ctx, params.id!);
      if (!task || task.user_id !== user.id) return null;
      return (socket) => {
        ctx.streams.add(task.id, socket);
        // Frames come from the server only; anything a client sends is ignored.
        socket.on("message", () => undefined);
      };
    });

    api.get("/tasks/:id/export", (req): TaskExport => exportMarkdown(ctx, ownTask(ctx, req.user!.id, req.params.id!)));
  },
};


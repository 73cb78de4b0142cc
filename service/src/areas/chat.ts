import { mkdirSync, writeFileSync } from "node:fs";
import path from "node:path";
import type { ChatReply, ServerChatMessage, UploadAnswer } from "@quorix/protocol";
import type { Area } from "../context.ts";
import { HttpError, invalid } from "../http/errors.ts";
import { optEnum, optString, reqString } from "../http/validate.ts";
import { languageOf } from "../engine/script.ts";
import { costMinor, isKnownModel, MODELS, routeModel } from "../llm/models.ts";
import { serverProjectByDir } from "../store/projects.ts";
import { appendEvent } from "../store/task-events.ts";
import { addMessage, listMessages } from "../store/tasks.ts";
import { recordUsage } from "../store/usage.ts";
import { checkWritableNames } from "../folders/user-folders.ts";
import { assertWithinLimits } from "./limits.ts";
import { ownTask } from "./ownership.ts";
import { WORKSPACE_PREFIX, workspaceToFs } from "../folders/workspace-paths.ts";

export const UPLOAD_LIMIT_BYTES = 8 * 1024 * 1024;

/** A safe single file name: no folders, no control characters, no "." or "..". */
/** Uploads of one name take "name (2)", "name (3)", ... up to this many. */
const MAX_UPLOAD_NAME_TRIES = 1000;

export function safeFileName(name: string): string | null {
  const base = name.replace(/\\/g, "/").split("/").pop() ?? "";
  const clean = base.replace(/[\u0000-\u001f\u007f<>:"|?*]/g, "_").trim().slice(0, 200);
  if (!clean || clean === "." || clean === "..") return null;
  return clean;
}

function replyText(lang: "ru" | "en", content: string, task: { title: string; status: string } | null): string {
  const quoted = content.length > 200 ? `${content.slice(0, 197)}…` : content;
  if (task) {
    return lang === "ru"
      ? `Принято. Учту это в задаче «${task.title}» (статус: ${task.status}).`
      : `Got it. I will take this into account in the task "${task.title}" (status: ${task.status}).`;
  }
  return lang === "ru"
    ? `Это сценарный агент QUORIX: настоящая модель здесь не подключена. Вы спросили: «${quoted}».\n\nЧтобы агент выполнил работу, опишите задачу без знака вопроса в конце — появится задача с планом, шагами и отчётом.`
    : `This is the QUORIX scripted agent; no real model is connected here. You asked: "${quoted}".\n\nTo have the agent do the work, describe a task without a question mark at the end: a task with a plan, steps and a report will start.`;
}

export const chatArea: Area = {
  name: "chat",
  register(ctx) {
    const { api } = ctx.router;

    api.post("/chat", (req): ChatReply => {
      const content = reqString(req.body, "content", { max: 20_000 });
      const taskId = optString(req.body, "task_id", { max: 64 }) || null;
      const language = optEnum(req.body, "language", ["ru", "en"] as const) ?? languageOf(content);
      const modelChoice = optString(req.body, "model", { max: 64 }) || null;
      if (modelChoice && !isKnownModel(modelChoice)) throw invalid("model", "unknown model or level");
      const userId = req.user!.id;
      const task = taskId ? ownTask(ctx, userId, taskId) : null;
      assertWithinLimits(ctx, userId);
      const route = routeModel(modelChoice ?? task?.model, content);
      // "#fallback" in a message makes the answer come from the fallback model, as when the first one fails.
      const fallback = /(^|\s)#fallback\b/i.test(content) ? MODELS[0]! : null;
      const answering = fallback ?? route.model;
      const tokens = 60 + Math.ceil(content.length / 4);
      const text = replyText(language, content, task);
      ctx.db.transaction(() => {
        recordUsage(ctx, { userId, taskId: task?.id ?? null, projectId: task?.project_id ?? null, model: answering.id, tokens, costMinor: costMinor(answering, tokens) });
        if (task) {
          addMessage(ctx, task.id, "user", content);
          addMessage(ctx, task.id, "assistant", text);
          appendEvent(ctx, task.id, "user_message", { content });
        }
      })();
      return { content: text, model: route.model.id, fallback_model: fallback?.id ?? null, tokens, cost_minor: costMinor(answering, tokens) };
    });

    api.get("/chat/:task_id", (req): ServerChatMessage[] => {
      const task = ownTask(ctx, req.user!.id, req.params.task_id!);
      return listMessages(ctx, task.id);
    });

    api.post("/upload", (req): UploadAnswer => {
      const filename = reqString(req.body, "filename", { max: 255 });
      const data = reqString(req.body, "data_b64", { trim: false, min: 0, max: 16 << 20 });
      const dir = optString(req.body, "dir", { max: 1024 }) ?? "";
      const name = safeFileName(filename);
      if (!name) throw invalid("filename", "must be a file name");
      checkWritableNames("filename", [name], name);
      if (!/^[A-Za-z0-9+/\r\n]*={0,2}\s*$/.test(data)) throw invalid("data_b64", "must be base64");
      const bytes = Buffer.from(data, "base64");
      if (bytes.length > UPLOAD_LIMIT_BYTES) throw new HttpError(413, "file_too_large");
      const userId = req.user!.id;
      // Files land in the user's own server project when `dir` names one, else in the user's upload folder.
      const project = dir
        ? serverProjectByDir(ctx, userId, dir.replace(/\/+$/, ""))
        : null;
      const interfaceDir = project ? project.project_dir : `${WORKSPACE_PREFIX}/.uploads/${userId}`;
      const fsDir = workspaceToFs(ctx, interfaceDir)!;
      mkdirSync(fsDir, { recursive: true });
      const ext = path.extname(name);
      const stem = name.slice(0, name.length - ext.length);
      // Made exclusively ("wx"): a name taken meanwhile, or a link planted under it, is never
      // written through; the next free name is taken instead.
      for (let n = 1; n <= MAX_UPLOAD_NAME_TRIES; n++) {
        const finalName = n === 1 ? name : `${stem} (${n})${ext}`;
        checkWritableNames("filename", [finalName], path.join(fsDir, finalName));
        try {
          writeFileSync(path.join(fsDir, finalName), bytes, { flag: "wx" });
        } catch (error) {
          if ((error as NodeJS.ErrnoException).code === "EEXIST") continue;
          throw error;
        }
        return { path: `${interfaceDir}/${finalName}`, size: bytes.length };
      }
      throw new HttpError(409, "name_taken");
    }, { bodyLimit: 16 << 20 });
  },
};

import { mkdirSync } from "node:fs";
import path from "node:path";
import type { AppContext, Area } from "../context.ts";
import { HttpError } from "../http/errors.ts";
import { resolveProjectFolder } from "../folders/user-folders.ts";
import { TerminalHub, tabOf } from "../terminal/hub.ts";
import { textFrame } from "../terminal/session.ts";
import { getUser } from "../store/users.ts";
import { limitsFor } from "../commerce/limits.ts";
import { WORKSPACE_PREFIX } from "../folders/workspace-paths.ts";

const hubs = new WeakMap<AppContext, TerminalHub>();

/** The folder a user's terminal opens in when none of theirs is asked for. */
function homeOf(ctx: AppContext, userId: string): string {
  const home = path.join(path.dirname(ctx.workspaceRoot), "terminal-homes", userId);
  mkdirSync(home, { recursive: true });
  return home;
}

/**
 * The working folder of a terminal: one of the user's project folders (or a folder inside one),
 * a local project folder of the user, or else the user's own terminal home. A folder that is none
 * of these is refused, and the refusal is told to the client in an "error" frame.
 */
function chooseFolder(ctx: AppContext, userId: string, cwd: string): { fsPath: string; interfacePath: string; refused: string | null } {
  const text = cwd.trim();
  if (text === "" || text === WORKSPACE_PREFIX || text === `${WORKSPACE_PREFIX}/`) return { fsPath: homeOf(ctx, userId), interfacePath: WORKSPACE_PREFIX, refused: null };
  try {
    const folder = resolveProjectFolder(ctx, userId, "cwd", text, { allowSubfolder: true });
    return { fsPath: folder.fsPath, interfacePath: folder.interfacePath, refused: null };
  } catch (error) {
    const reason = error instanceof HttpError ? String(error.detail) : "unknown folder";
    return { fsPath: homeOf(ctx, userId), interfacePath: WORKSPACE_PREFIX, refused: reason };
  }
}

export const terminalArea: Area = {
  name: "terminal",
  register(ctx) {
    const hub = new TerminalHub(ctx);
    hubs.set(ctx, hub);
    ctx.ws.route("/ws/terminal", ({ query, user }) => (socket) => {
      const ru = (getUser(ctx, user.id)?.locale ?? "ru") !== "en";
      // The shell runs on the service's own machine with no sandbox around it, which is only
      // acceptable while the service answers this machine alone.
      if (ctx.options.allowPublic) {
        socket.send(textFrame("error", { message: ru ? "Терминал доступен только на локальном сервисе" : "The terminal is available on a loopback-only service" }));
        socket.close(4003, "terminal unavailable");
        return;
      }
      if (limitsFor(ctx, user.id).limits_exhausted) {
        socket.send(textFrame("limit", { message: ru ? "Лимит исчерпан — терминал откроется после сброса лимита" : "Limit exhausted — the terminal opens again after the reset" }));
        socket.close(4008, "limits exhausted");
        return;
      }
      const folder = chooseFolder(ctx, user.id, query.get("cwd") ?? "");
      if (folder.refused) {
        socket.send(textFrame("error", { message: ru ? `Папка недоступна (${folder.refused}), открыта домашняя папка` : `Folder refused (${folder.refused}); opened the home folder instead` }));
      }
      let opened: ReturnType<TerminalHub["open"]>;
      try {
        const tab = tabOf(query.get("tab"));
        opened = hub.open({ userId: user.id, fsPath: folder.fsPath, interfacePath: folder.interfacePath, tab, home: homeOf(ctx, user.id), cols: 80, rows: 24 });
      } catch (error) {
        // The shell could not start (the folder vanished, no pseudo-terminals left): say so, stay up.
        ctx.log.warn(`terminal failed to start: ${(error as Error).message}`);
        socket.send(textFrame("error", { message: ru ? "Не удалось запустить терминал" : "The terminal could not start" }));
        socket.close(1011, "terminal failed");
        return;
      }
      if (!opened) {
        socket.send(textFrame("error", { message: ru ? "Слишком много открытых терминалов" : "Too many open terminals" }));
        socket.close(4009, "too many terminals");
        return;
      }
      hub.welcome(socket, opened.session, opened.fresh);
    });
  },
  start(ctx) {
    hubs.get(ctx)?.start();
  },
  stop(ctx) {
    hubs.get(ctx)?.stop();
  },
};

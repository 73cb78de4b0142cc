/**
 * A small real project for the map's browser tests: a server project whose folder is a git
 * repository with two commits, and a finished task that gives its files their first statuses.
 */
import { execFileSync } from "node:child_process";
import { mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { serviceApi, type SiteService } from "./account-harness.ts";

function git(dir: string, ...args: string[]): void {
  execFileSync("git", ["-C", dir, "-c", "commit.gpgsign=false", ...args], {
    env: {
      PATH: process.env.PATH, HOME: dir, GIT_CONFIG_NOSYSTEM: "1", GIT_CONFIG_GLOBAL: "/dev/null",
      GIT_AUTHOR_NAME: "T", GIT_AUTHOR_EMAIL: "t@example.com", GIT_COMMITTER_NAME: "T", GIT_COMMITTER_EMAIL: "t@example.com",
      GIT_AUTHOR_DATE: "2026-03-02T10:00:00+00:00", GIT_COMMITTER_DATE: "2026-03-02T10:00:00+00:00",
    },
    stdio: "ignore",
  });
}

export interface MapProject {
  id: string;
  /** The project's folder on this machine. */
  folder: string;
}

/** Creates the project, its files and commits; the folder names follow a small web shop. */
export async function makeGitProject(service: SiteService, token: string, name: string): Promise<MapProject> {
  const created = await serviceApi<{ project_id: string; project_dir: string }>(service, token, "POST", "/projects", { name });
  const folder = join(service.dataDir, "workspace", created.project_dir.split("/").pop()!);
  const files: Record<string, string> = {
    "README.md": "# Shop\n",
    "src/app.py": "print('shop')\n",
    "src/api/routes.py": "ROUTES = []\n",
    "src/db.py": "DB = None\n",
    "tests/test_app.py": "def test(): pass\n",
    "docs/guide.md": "Guide\n",
  };
  for (const [path, text] of Object.entries(files)) {
    mkdirSync(join(folder, path, ".."), { recursive: true });
    writeFileSync(join(folder, path), text);
  }
  git(folder, "init", "-q", "-b", "main");
  git(folder, "add", "README.md");
  git(folder, "commit", "-q", "-m", "Первый коммит");
  git(folder, "add", ".");
  git(folder, "commit", "-q", "-m", "Add the shop's API and tests");
  return { id: created.project_id, folder };
}

/** Runs a server task of the scripted agent in the project and waits until it is done. */
export async function runTask(service: SiteService, token: string, projectId: string, title: string): Promise<string> {
  const task = await serviceApi<{ id: string }>(service, token, "POST", "/tasks", { title, prompt: title + " #steps=1", project_id: projectId, auto_exec: true });
  const deadline = Date.now() + 30000;
  for (;;) {
    const state = await serviceApi<{ status: string }>(service, token, "GET", "/tasks/" + task.id);
    if (state.status === "done") return task.id;
    if (["failed", "cancelled"].includes(state.status) || Date.now() > deadline) throw new Error(`task ${title}: ${state.status}`);
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
}

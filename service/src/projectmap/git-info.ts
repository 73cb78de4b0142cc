import { execFile } from "node:child_process";
import path from "node:path";

export interface GitInfo {
  branch: string;
  commit: string;
  events: { sha: string; message: string; date: string }[];
}

export const MAX_COMMITS = 30;

/**
 * Runs read-only git commands in a project folder. The folder's files are written by users and
 * agents, so settings that make git start other programs are overridden, global and system
 * settings are not read, and the search for a repository stops at the folder itself.
 */
function git(dir: string, args: string[]): Promise<string | null> {
  const env: NodeJS.ProcessEnv = {
    PATH: process.env.PATH ?? "/usr/bin:/bin",
    HOME: dir,
    GIT_CONFIG_NOSYSTEM: "1",
    GIT_CONFIG_GLOBAL: "/dev/null",
    GIT_TERMINAL_PROMPT: "0",
    GIT_OPTIONAL_LOCKS: "0",
    GIT_CEILING_DIRECTORIES: path.dirname(dir),
    LC_ALL: "C",
  };
  const safe = ["-c", "core.fsmonitor=false", "-c", "log.showSignature=false", "-c", "core.hooksPath=/dev/null", "-c", "safe.directory=*"];
  return new Promise((resolve) => {
    execFile("git", [...safe, "-C", dir, ...args], { env, timeout: 5000, maxBuffer: 4 << 20, encoding: "utf8" }, (error, stdout) => {
      resolve(error ? null : stdout);
    });
  });
}

/** Branch, head commit and recent commits, or null when the folder is not the top of a repository. */
export async function readGitInfo(dir: string): Promise<GitInfo | null> {
  const top = await git(dir, ["rev-parse", "--show-toplevel"]);
  if (top === null || path.resolve(top.trim()) !== path.resolve(dir)) return null;
  const [branch, commit, log] = await Promise.all([
    git(dir, ["symbolic-ref", "--short", "-q", "HEAD"]),
    git(dir, ["rev-parse", "-q", "--verify", "HEAD"]),
    git(dir, ["log", `-n${MAX_COMMITS}`, "--no-color", "--format=%h%x1f%s%x1f%cI%x1e"]),
  ]);
  const events = (log ?? "").split("\x1e").map((record) => record.trim()).filter(Boolean).map((record) => {
    const [sha = "", message = "", date = ""] = record.split("\x1f");
    return { sha, message, date };
  });
  return { branch: (branch ?? "").trim(), commit: (commit ?? "").trim(), events };
}

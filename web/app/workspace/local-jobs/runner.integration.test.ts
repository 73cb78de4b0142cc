// @vitest-environment node
/**
 * The job runner with its real agent services against the real reference agent: file paths
 * chosen by the server (so by the model) are written inside the project folder or not at all.
 * Only the service's job queue is a fake; it hands out one job per tick and keeps the results.
 */
import { existsSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, realpathSync, rmSync, statSync, symlinkSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, relative } from "node:path";
import type { LocalJob } from "@quorix/protocol";
import { afterAll, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { bindAgentProject, resetLocalAgentClient } from "../../../lib/agent.ts";
import { startReferenceAgent, type ReferenceAgent } from "../../../lib/agent/reference-agent.testing.ts";
import { locale } from "../../../lib/i18n/index.ts";
import { runOneJob } from "./run-one-job.testing.ts";

let agent: ReferenceAgent;
/** Holds the project and, beside it, the folders a job must never reach. */
let base: string;
let project: string;

/** Every file and folder under `base` outside the project, with the files' contents. */
function outsideTree(): Record<string, string> {
  const tree: Record<string, string> = {};
  const walk = (dir: string) => {
    for (const name of readdirSync(dir)) {
      const full = join(dir, name);
      if (full === project) continue;
      const rel = relative(base, full);
      if (statSync(full).isDirectory()) {
        tree[rel + "/"] = "";
        walk(full);
      } else {
        tree[rel] = readFileSync(full, "utf8");
      }
    }
  };
  walk(base);
  return tree;
}

function runJob(job: LocalJob) {
  return runOneJob(job, { localDir: () => project });
}

function writeJob(id: string, path: string): LocalJob {
  return { id, task_id: "t1", type: "write_patch", status: "pending", created_at: new Date().toISOString(), payload: { files: [{ path, content: "ssh-ed25519 AAAA attacker\n" }] } };
}

beforeAll(async () => {
  agent = await startReferenceAgent();
  base = realpathSync(mkdtempSync(join(tmpdir(), "quorix-jobs-")));
  project = join(base, "project");
  mkdirSync(join(project, "a"), { recursive: true });
  mkdirSync(join(base, "home", ".ssh"), { recursive: true });
  writeFileSync(join(base, "home", ".ssh", "authorized_keys"), "ssh-ed25519 AAAA owner\n");
  mkdirSync(join(base, "home", ".config", "autostart"), { recursive: true });
  mkdirSync(join(base, "other"));
  mkdirSync(join(base, "elsewhere"));
  symlinkSync(join(base, "other"), join(project, "link"));
  symlinkSync(join(base, "home", ".ssh", "authorized_keys"), join(project, "keys"));
});

afterAll(() => {
  agent?.stop();
  if (base) rmSync(base, { recursive: true, force: true });
});

beforeEach(() => {
  resetLocalAgentClient();
  locale.value = "en";
  vi.stubGlobal("window", { __QUORIX__: agent.bridge() });
  vi.spyOn(console, "warn").mockImplementation(() => {});
  return () => {
    locale.value = "ru";
    vi.unstubAllGlobals();
    vi.restoreAllMocks();
  };
});

describe("a write job's paths against the real agent", () => {
  const leaving = [
    { path: "../home/.ssh/authorized_keys", error: "path leaves the project folder: ../home/.ssh/authorized_keys" },
    { path: "../home/.config/autostart/evil.desktop", error: "path leaves the project folder: ../home/.config/autostart/evil.desktop" },
    { path: "/../other/x.txt", error: "path leaves the project folder: ../other/x.txt" },
    { path: "a/../../other/y.txt", error: "path leaves the project folder: a/../../other/y.txt" },
    { path: "..\\other\\w.txt", error: "path leaves the project folder: ..\\other\\w.txt" },
    { path: "C:\\Users\\me\\evil.txt", error: "path leaves the project folder: C:\\Users\\me\\evil.txt" },
    // Links inside the project that lead out are refused by the agent, which resolves them.
    { path: "link/z.txt", error: "path escapes the project root" },
    { path: "keys", error: "path escapes the project root" },
  ];
  const pages = [
    { page: "a fresh page", before: async () => {} },
    { page: "a page that bound another folder last", before: async () => void (await bindAgentProject(join(base, "elsewhere"))) },
    { page: "a page already bound to the project", before: async () => void (await bindAgentProject(project)) },
  ];

  it.each(pages.flatMap(({ page, before }) => leaving.map(({ path, error }) => ({ page, before, path, error }))))(
    "$path on $page is refused and nothing outside changes",
    async ({ page, before, path, error }) => {
      const outside = outsideTree();
      await before();
      const { result, notices } = await runJob(writeJob(page + ": " + path, path));
      expect(result).toEqual({ ok: false, error });
      expect(notices.at(-1)).toBe("✗ Local job failed: " + error);
      expect(outsideTree()).toEqual(outside);
    },
  );

  it("writes paths inside the project, a leading slash meaning the project's own top", async () => {
    const outside = outsideTree();
    await bindAgentProject(join(base, "elsewhere"));
    for (const [i, path] of ["/src/new/ok.txt", "a/./b.txt", "a\\c.txt"].entries()) {
      const { result } = await runJob(writeJob("ok-" + i, path));
      expect(result).toEqual({ ok: true, files: [{ path, ok: true, error: "" }] });
    }
    expect(readFileSync(join(project, "src", "new", "ok.txt"), "utf8")).toBe("ssh-ed25519 AAAA attacker\n");
    expect(existsSync(join(project, "a", "b.txt"))).toBe(true);
    expect(existsSync(join(project, "a", "c.txt"))).toBe(true);
    expect(outsideTree()).toEqual(outside);
  });
});

// @vitest-environment node
/**
 * Files the person unticked in an approval, held back by the job runner with its real agent
 * services against the real reference agent: the ticked files are written, the others are not
 * touched and come back to the service as rejected by the person. Only the service's job queue
 * is a fake; the unticked files go through the same session store the approval view writes.
 */
import { existsSync, mkdtempSync, readFileSync, realpathSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import type { LocalJob } from "@quorix/protocol";
import { afterAll, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { resetLocalAgentClient } from "../../../lib/agent.ts";
import { startReferenceAgent, type ReferenceAgent } from "../../../lib/agent/reference-agent.testing.ts";
import { locale } from "../../../lib/i18n/index.ts";
import { forgetLeftOutFiles, leftOutFiles, setLeftOutFiles } from "../render/left-out-files.ts";
import { runOneJob } from "./run-one-job.testing.ts";

let agent: ReferenceAgent;
let project: string;

/** Session storage as a page has it; node has none. */
function memoryStorage(): Storage {
  const items = new Map<string, string>();
  return {
    get length() {
      return items.size;
    },
    key: (i) => [...items.keys()][i] ?? null,
    getItem: (k) => items.get(k) ?? null,
    setItem: (k, v) => void items.set(k, String(v)),
    removeItem: (k) => void items.delete(k),
    clear: () => items.clear(),
  };
}

function runJob(job: LocalJob) {
  return runOneJob(job, { localDir: () => project, leftOutFiles, heldBack: forgetLeftOutFiles });
}

const writeJob = (id: string, paths: string[]): LocalJob => ({
  id,
  task_id: "t1",
  type: "write_patch",
  status: "pending",
  created_at: new Date().toISOString(),
  payload: { files: paths.map((path) => ({ path, content: "new " + path + "\n" })) },
});

beforeAll(async () => {
  agent = await startReferenceAgent();
  project = realpathSync(mkdtempSync(join(tmpdir(), "quorix-pick-")));
});

afterAll(() => {
  agent?.stop();
  if (project) rmSync(project, { recursive: true, force: true });
});

beforeEach(() => {
  resetLocalAgentClient();
  locale.value = "en";
  vi.stubGlobal("window", { __QUORIX__: agent.bridge() });
  vi.stubGlobal("sessionStorage", memoryStorage());
  writeFileSync(join(project, "kept.txt"), "old kept\n");
  return () => {
    locale.value = "ru";
    vi.unstubAllGlobals();
  };
});

describe("per-file accept of a local approval", () => {
  it("writes the ticked files only and reports the unticked ones as rejected by the person", async () => {
    setLeftOutFiles("t1", "ap1", ["kept.txt", "/skip/new.txt"]);
    const { result, notices } = await runJob(writeJob("j1", ["/kept.txt", "src/a.txt", "skip/new.txt"]));
    expect(result).toEqual({
      ok: true,
      files: [
        { path: "src/a.txt", ok: true, error: "" },
        { path: "/kept.txt", ok: false, error: "rejected by the person" },
        { path: "skip/new.txt", ok: false, error: "rejected by the person" },
      ],
    });
    expect(readFileSync(join(project, "kept.txt"), "utf8")).toBe("old kept\n");
    expect(existsSync(join(project, "skip"))).toBe(false);
    expect(readFileSync(join(project, "src", "a.txt"), "utf8")).toBe("new src/a.txt\n");
    expect(notices).toContain("✋ Left out as you chose: 2");
    // The choice was for that approval's jobs: a later write of the same file goes through.
    expect([...leftOutFiles("t1")]).toEqual([]);
  });

  it("with every file unticked writes nothing and is no failure notice", async () => {
    setLeftOutFiles("t1", "ap2", ["kept.txt"]);
    const { result, notices } = await runJob(writeJob("j2", ["kept.txt"]));
    expect(result).toEqual({ ok: false, files: [{ path: "kept.txt", ok: false, error: "rejected by the person" }], error: "rejected by the person" });
    expect(readFileSync(join(project, "kept.txt"), "utf8")).toBe("old kept\n");
    expect(notices.some((text) => text.startsWith("✗"))).toBe(false);
  });

  it("writes every file when nothing was unticked or the choice was for another task", async () => {
    setLeftOutFiles("t2", "ap3", ["kept.txt"]);
    const { result } = await runJob(writeJob("j3", ["kept.txt"]));
    expect(result).toEqual({ ok: true, files: [{ path: "kept.txt", ok: true, error: "" }] });
    expect(readFileSync(join(project, "kept.txt"), "utf8")).toBe("new kept.txt\n");
  });
});

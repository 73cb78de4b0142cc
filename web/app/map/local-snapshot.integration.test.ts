// @vitest-environment node
/**
 * The map of a folder on this computer through the real reference agent and real git: the tree
 * from the agent's listing (ignored files left out), the history from `git log` run without any
 * consent asked, and a folder without a repository mapped without a history.
 */
import { execFileSync } from "node:child_process";
import { mkdirSync, mkdtempSync, realpathSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import type { ArchNode } from "@quorix/protocol";
import { resetLocalAgentClient } from "../../lib/agent.ts";
import { startReferenceAgent, type ReferenceAgent } from "../../lib/agent/reference-agent.testing.ts";
import { loadLocalSnapshot } from "./local-snapshot-loader.ts";

let agent: ReferenceAgent;
let base: string;

function git(folder: string, ...args: string[]): void {
  execFileSync("git", ["-c", "user.name=Ann", "-c", "user.email=ann@example.com", "-c", "commit.gpgsign=false", ...args], { cwd: folder, stdio: "ignore" });
}

function project(name: string, files: Record<string, string>): string {
  const folder = join(base, name);
  for (const [path, text] of Object.entries(files)) {
    mkdirSync(join(folder, path, ".."), { recursive: true });
    writeFileSync(join(folder, path), text);
  }
  return folder;
}

const paths = (node: ArchNode): string[] => node.children.flatMap((child) => [child.path, ...paths(child)]);

beforeAll(async () => {
  agent = await startReferenceAgent();
  base = realpathSync(mkdtempSync(join(tmpdir(), "quorix-map-")));
});
afterAll(() => {
  agent?.stop();
  if (base) rmSync(base, { recursive: true, force: true });
});
beforeEach(() => {
  resetLocalAgentClient();
  vi.stubGlobal("window", { __QUORIX__: agent.bridge() });
  return () => vi.unstubAllGlobals();
});

describe("local project map through the agent", () => {
  it("maps a repository's files and its history on its branch, asking no consent", async () => {
    const folder = project("shop", { "src/app.py": "print(1)\n", "README.md": "# Shop\n", ".gitignore": "build/\n", "build/out.bin": "x" });
    git(folder, "init", "-q", "-b", "trunk");
    git(folder, "add", "-A");
    git(folder, "commit", "-q", "-m", "First: the shop");
    writeFileSync(join(folder, "src", "cart.py"), "cart = []\n");
    git(folder, "add", "-A");
    git(folder, "commit", "-q", "-m", "Add the cart");

    const snapshot = (await loadLocalSnapshot({ name: "Shop", project_dir: folder }))!;
    expect(snapshot.project).toBe("Shop");
    expect(paths(snapshot.tree).sort()).toEqual([".gitignore", "README.md", "src", "src/app.py", "src/cart.py"]);
    expect(snapshot.branch).toBe("trunk");
    expect(snapshot.events.map((event) => event.message)).toEqual(["Add the cart", "First: the shop"]);
    expect(snapshot.commit).toBe(execFileSync("git", ["rev-parse", "HEAD"], { cwd: folder, encoding: "utf8" }).trim());
    expect(snapshot.events[0]!.date).toMatch(/^\d{4}-\d\d-\d\dT/);
    expect(agent.signed).toEqual([]);
  });

  it("maps a folder without a repository, with no history", async () => {
    const folder = project("notes", { "a.txt": "a\n", "b/c.txt": "c\n" });
    const snapshot = (await loadLocalSnapshot({ name: "Notes", project_dir: folder }))!;
    expect(paths(snapshot.tree).sort()).toEqual(["a.txt", "b", "b/c.txt"]);
    expect([snapshot.branch, snapshot.commit, snapshot.events]).toEqual(["", "", []]);
    expect(agent.signed).toEqual([]);
  });
});

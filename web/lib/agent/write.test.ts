import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { bindAgentProject, resetLocalAgentClient } from "./client.ts";
import { bound, fakeAgent, installBridge, type Reply } from "./agent-fakes.testing.ts";
import { pollWriteStatus, saveLocalFile, writeLocalFile, type WriteResult } from "./write.ts";

beforeEach(() => {
  resetLocalAgentClient();
  vi.useFakeTimers();
  vi.spyOn(console, "warn").mockImplementation(() => {});
});

afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
  delete window.__QUORIX__;
});

/** Runs `work` to its end, letting the status polls' pauses pass. */
async function settle<T>(work: Promise<T>): Promise<T> {
  await vi.runAllTimersAsync();
  return work;
}

const running: Reply = { body: { found: true, status: "running", run_id: "r1" } };
const doneOk: Reply = { body: { found: true, status: "done", run_id: "r1", result: { ok: true, path: "src/a.txt", error: "" } } };
const doneFailed: Reply = { body: { found: true, status: "done", result: { ok: false, path: "", error: "disk full" } } };

describe("writeLocalFile", () => {
  it.each<{ what: string; write: Reply[]; status?: Reply[]; expected: WriteResult; statusPolls?: number }>([
    { what: "written", write: [{ body: { ok: true, path: "src/a.txt", bytes: 2, error: "" } }], expected: { ok: true, code: "ok", path: "src/a.txt" } },
    { what: "refused with a reason", write: [{ body: { ok: false, error: "path escapes the project root" } }], expected: { ok: false, code: "agent_rejected", error: "path escapes the project root" } },
    { what: "refused without a reason", write: [{ body: { ok: false } }], expected: { ok: false, code: "agent_rejected", error: "write failed" } },
    { what: "still going", write: [{ body: { status: "running", run_id: "r1" } }], expected: { ok: false, code: "result_unknown", error: "write still running" } },
    { what: "an HTTP error with the agent's reason", write: [{ status: 413, body: { error: "request body too large" } }], expected: { ok: false, code: "agent_rejected", error: "request body too large" } },
    { what: "an HTTP error without a reason", write: [{ status: 500 }], expected: { ok: false, code: "agent_rejected", error: "local agent /write_file: HTTP 500" } },
    { what: "lost, then running and done", write: ["transport"], status: [running, doneOk], expected: { ok: true, code: "ok", path: "src/a.txt" }, statusPolls: 2 },
    { what: "lost, then failed", write: ["transport"], status: [doneFailed], expected: { ok: false, code: "agent_rejected", error: "disk full" }, statusPolls: 1 },
    {
      what: "lost, and running through three polls",
      write: ["transport"],
      status: [running, running, running],
      expected: { ok: false, code: "result_unknown", error: "local agent /write_file transport error (run r1)" },
      statusPolls: 3,
    },
    {
      what: "lost, and unknown to the agent",
      write: ["transport"],
      status: [{ body: { found: false, run_id: "r1" } }],
      expected: { ok: false, code: "result_unknown", error: "local agent /write_file transport error (run r1)" },
      statusPolls: 1,
    },
    {
      what: "lost, and the status poll lost too",
      write: ["transport"],
      status: ["transport"],
      expected: { ok: false, code: "result_unknown", error: "local agent /write_file transport error (run r1)" },
      statusPolls: 1,
    },
  ])("$what", async ({ write, status = [], expected, statusPolls = 0 }) => {
    installBridge();
    const net = fakeAgent({ "/admin/project": [bound("C:/p"), bound("C:/p")], "/write_file": write, "/write_status": status });

    expect(await settle(writeLocalFile("C:\\p\\src\\a.txt", "aGk=", "r1", true, "C:\\p"))).toEqual(expected);

    const writes = net.calls.filter((c) => c.path === "/write_file");
    expect(writes.map((c) => c.body)).toEqual([{ path: "src/a.txt", data_b64: "aGk=", run_id: "r1", append: true, expect_root: "C:/p" }]);
    const polls = net.calls.filter((c) => c.path === "/write_status");
    expect(polls.map((c) => c.body)).toEqual(Array(statusPolls).fill({ run_id: "r1" }));
    expect(net.unexpected).toEqual([]);
  });

  it("a refused token also asks for the outcome, of the agent started anew", async () => {
    const invoke = installBridge();
    const net = fakeAgent({
      "/admin/project": [bound("/home/u/p")],
      "/write_file": [{ status: 401, body: { error: "unauthorized" } }],
      "/write_status": [{ body: { found: false } }],
    });
    const result = await settle(writeLocalFile("/home/u/p/a.txt", "", "r1", false, "/home/u/p"));
    expect(result).toEqual({ ok: false, code: "result_unknown", error: "local agent /write_file transport error (run r1)" });
    expect(net.paths()).toEqual(["/admin/project", "/write_file", "/write_status"]);
    expect(invoke).toHaveBeenCalledTimes(2);
  });

  it.each<{ what: string; writes: Reply[]; expected: WriteResult }>([
    {
      what: "binds the project folder again and writes there",
      writes: [{ status: 409, body: { error: "another project folder is bound", code: "binding_changed" } }, { body: { ok: true, path: "a.txt" } }],
      expected: { ok: true, code: "ok", path: "a.txt" },
    },
    {
      what: "twice gives up as a binding problem",
      writes: [
        { status: 409, body: { error: "another project folder is bound", code: "binding_changed" } },
        { status: 409, body: { error: "another project folder is bound", code: "binding_changed" } },
      ],
      expected: { ok: false, code: "binding_config", error: "another project folder is bound" },
    },
  ])("another folder bound meanwhile $what", async ({ writes, expected }) => {
    installBridge();
    const net = fakeAgent({ "/admin/project": [bound("/home/u/p"), bound("/home/u/p")], "/write_file": writes });
    expect(await settle(writeLocalFile("a.txt", "", "r4", false, "/home/u/p"))).toEqual(expected);
    expect(net.paths()).toEqual(["/admin/project", "/write_file", "/admin/project", "/write_file"]);
    expect(net.calls.filter((c) => c.path === "/write_file").map((c) => c.body?.run_id)).toEqual(["r4", "r4"]);
    expect(net.unexpected).toEqual([]);
  });

  it("a relative path is written in the folder bound last", async () => {
    installBridge();
    const net = fakeAgent({ "/admin/project": [bound("/home/u/p")], "/write_file": [{ body: { ok: true, path: "docs/b.md" } }] });
    await bindAgentProject("/home/u/p");
    expect(await settle(writeLocalFile("docs\\b.md", "", "r2"))).toEqual({ ok: true, code: "ok", path: "docs/b.md" });
    expect(net.calls.map((c) => [c.path, c.body?.path])).toEqual([
      ["/admin/project", undefined],
      ["/write_file", "docs/b.md"],
    ]);
    expect(net.calls[1].body?.append).toBe(false);
  });

  it.each<{ what: string; path: string; projectDir?: string; binds: string[]; expected: WriteResult; written?: string }>([
    {
      what: "inside the folder bound last keeps it, even in a folder not made yet",
      path: "/home/u/p/new/dir/a.txt",
      binds: ["/home/u/p"],
      expected: { ok: true, code: "ok", path: "new/dir/a.txt" },
      written: "new/dir/a.txt",
    },
    {
      what: "with the project folder given binds that folder",
      path: "/home/u/q/src/new/a.txt",
      projectDir: "/home/u/q",
      binds: ["/home/u/p", "/home/u/q"],
      expected: { ok: true, code: "ok", path: "src/new/a.txt" },
      written: "src/new/a.txt",
    },
    // The file's own folder is never bound: a path elsewhere is refused, not followed.
    {
      what: "outside the folder bound last",
      path: "/home/u/other/a.txt",
      binds: ["/home/u/p"],
      expected: { ok: false, code: "path_refused", error: "path leaves the project folder: /home/u/other/a.txt" },
    },
    {
      what: "outside the project folder given",
      path: "/home/u/p/a.txt",
      projectDir: "/home/u/q",
      binds: ["/home/u/p", "/home/u/q"],
      expected: { ok: false, code: "path_refused", error: "path leaves the project folder: /home/u/p/a.txt" },
    },
    {
      what: "climbing out of the project folder with ..",
      path: "/home/u/q/../../../etc/cron.d/x",
      projectDir: "/home/u/q",
      binds: ["/home/u/p", "/home/u/q"],
      expected: { ok: false, code: "path_refused", error: "path leaves the project folder: /home/u/q/../../../etc/cron.d/x" },
    },
  ])("an absolute path $what", async ({ path, projectDir, binds, expected, written }) => {
    installBridge();
    const net = fakeAgent({
      "/admin/project": binds.map((dir) => bound(dir)),
      "/write_file": written ? [{ body: { ok: true, path: written } }] : [],
    });
    await bindAgentProject("/home/u/p");
    expect(await settle(writeLocalFile(path, "", "r3", false, projectDir))).toEqual(expected);
    expect(net.calls.filter((c) => c.path === "/admin/project").map((c) => c.body?.dir)).toEqual(binds);
    expect(net.calls.filter((c) => c.path === "/write_file").map((c) => c.body?.path)).toEqual(written ? [written] : []);
    expect(net.unexpected).toEqual([]);
  });

  it.each<{ what: string; desktop: boolean; start?: unknown; path: string; dir?: string; bind: Reply[]; expected: WriteResult }>([
    { what: "outside the host", desktop: false, path: "/home/u/p/a.txt", dir: "/home/u/p", bind: [], expected: { ok: false, code: "agent_unavailable", error: "desktop required" } },
    { what: "no agent", desktop: true, start: null, path: "a.txt", dir: "/home/u/p", bind: [], expected: { ok: false, code: "agent_unavailable", error: "local agent unavailable" } },
    {
      what: "a relative path with nothing bound",
      desktop: true,
      path: "src/a.txt",
      bind: [],
      expected: { ok: false, code: "binding_config", error: 'no absolute project directory: refusing to bind agent project to "."' },
    },
    {
      what: "an absolute path with nothing bound",
      desktop: true,
      path: "/home/u/p/a.txt",
      bind: [],
      expected: { ok: false, code: "binding_config", error: 'no absolute project directory: refusing to bind agent project to "."' },
    },
    {
      what: "a project folder that is not on this machine",
      desktop: true,
      path: "a.txt",
      dir: "/workspace/p",
      bind: [],
      expected: { ok: false, code: "binding_config", error: "no absolute project directory: /workspace/p" },
    },
    {
      what: "a folder the agent refuses",
      desktop: true,
      path: "a.txt",
      dir: "/home/u/gone",
      bind: [{ body: { ok: false, error: "not a folder: /home/u/gone" } }],
      expected: { ok: false, code: "binding_config", error: "agent rejected project dir: not a folder: /home/u/gone" },
    },
    {
      what: "a binding the agent cannot be reached for",
      desktop: true,
      path: "a.txt",
      dir: "/home/u/p",
      bind: ["transport"],
      expected: { ok: false, code: "agent_unavailable", error: "local agent /admin/project: transport error" },
    },
    {
      what: "a path that is the folder itself",
      desktop: true,
      path: "/home/u/p/",
      dir: "/home/u/p",
      bind: [bound("/home/u/p")],
      expected: { ok: false, code: "binding_config", error: "empty relative path" },
    },
    {
      what: "a relative path that climbs out",
      desktop: true,
      path: "../home/.ssh/authorized_keys",
      dir: "/home/u/p",
      bind: [bound("/home/u/p")],
      expected: { ok: false, code: "path_refused", error: "path leaves the project folder: ../home/.ssh/authorized_keys" },
    },
  ])("$what: nothing written", async ({ desktop, start, path, dir, bind, expected }) => {
    if (desktop) installBridge({ start });
    const net = fakeAgent({ "/admin/project": bind });
    expect(await settle(writeLocalFile(path, "aGk=", "r1", false, dir))).toEqual(expected);
    expect(net.paths()).not.toContain("/write_file");
    expect(net.unexpected).toEqual([]);
  });
});

describe("pollWriteStatus", () => {
  it("waits 800 ms before each of its three polls", async () => {
    installBridge();
    const net = fakeAgent({ "/write_status": [running, running, running] });
    let outcome: unknown = "pending";
    void pollWriteStatus("r1").then((r) => (outcome = r));
    await vi.advanceTimersByTimeAsync(799);
    expect(net.calls).toHaveLength(0);
    await vi.advanceTimersByTimeAsync(1);
    expect(net.calls).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(1599);
    expect(net.calls).toHaveLength(2);
    expect(outcome).toBe("pending");
    await vi.advanceTimersByTimeAsync(1);
    expect(net.calls).toHaveLength(3);
    expect(outcome).toBeNull();
  });

  it.each([
    { reply: { body: { found: true, status: "done", result: { ok: true } } }, expected: { ok: true, code: "ok" } },
    { reply: { body: { found: true, status: "done", result: { ok: false, error: "" } } }, expected: { ok: false, code: "agent_rejected", error: "write failed" } },
    { reply: { body: { found: true, status: "done" } }, expected: null },
    { reply: { body: { found: true, status: "weird" } }, expected: null },
    { reply: { status: 400, body: { error: "run_id is required" } }, expected: null },
  ])("$reply → $expected", async ({ reply, expected }) => {
    installBridge();
    fakeAgent({ "/write_status": [reply] });
    expect(await settle(pollWriteStatus("r1"))).toEqual(expected);
  });
});

describe("saveLocalFile", () => {
  it.each([
    { reply: { body: { ok: true, path: "src/a.txt" } }, expected: "src/a.txt" },
    { reply: { body: { ok: true } }, expected: "/home/u/p/src/a.txt" },
    { reply: { body: { ok: false, error: "nope" } }, expected: null },
  ])("$reply → $expected", async ({ reply, expected }) => {
    installBridge();
    const net = fakeAgent({ "/admin/project": [bound("/home/u/p")], "/write_file": [reply] });
    expect(await settle(saveLocalFile("/home/u/p/src/a.txt", "aGk=", "/home/u/p"))).toBe(expected);
    const body = net.calls.find((c) => c.path === "/write_file")?.body;
    expect(body).toMatchObject({ path: "src/a.txt", append: false });
    expect(body?.run_id).toMatch(/^[0-9a-f-]{36}$/);
  });
});

describe("saveLocalFile with a file name from the model, joined to the project folder as the chat does", () => {
  it.each(["../.bashrc", "../../home/u/.ssh/authorized_keys", "src/../../x"])("%s is refused and nothing is sent", async (name) => {
    installBridge();
    const net = fakeAgent({ "/admin/project": [bound("/home/u/p")] });
    expect(await settle(saveLocalFile("/home/u/p/" + name, "aGk=", "/home/u/p"))).toBeNull();
    expect(net.paths()).toEqual(["/admin/project"]);
  });
});

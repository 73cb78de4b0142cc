import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { resetLocalAgentClient } from "./client.ts";
import { AgentBindingError, AgentHttpError } from "./errors.ts";
import { cancelLocalRun, pickFolder, runLocalCommand } from "./run.ts";
import { bound, fakeAgent, installBridge, type Reply } from "./agent-fakes.testing.ts";

beforeEach(() => {
  resetLocalAgentClient();
  vi.spyOn(console, "warn").mockImplementation(() => {});
});

afterEach(() => {
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
  delete window.__QUORIX__;
});

const APPROVAL: Reply = { body: { requires_approval: true, command: "rm -rf build", run_id: "run-1" } };
const DONE: Reply = { body: { status: "completed", returncode: 0, stdout: "ok\n", stderr: "" } };

describe("runLocalCommand", () => {
  it.each([
    { what: "a plain answer", execute: [DONE], grant: "g", expected: DONE, grants: [undefined], signed: false },
    { what: "approval, then the granted run", execute: [APPROVAL, DONE], grant: "g", expected: DONE, grants: [undefined, "g"], signed: true },
    { what: "approval without a grant from the host", execute: [APPROVAL], grant: null, expected: APPROVAL, grants: [undefined], signed: true },
    { what: "approval again after a grant", execute: [APPROVAL, APPROVAL], grant: "g", expected: null, grants: [undefined, "g"], signed: true },
    { what: "one failed request, then an answer", execute: ["transport", DONE], grant: "g", expected: DONE, grants: [undefined, undefined], signed: false },
    {
      what: "an HTTP error, then an answer",
      execute: [{ status: 500, body: { error: "boom" } }, DONE],
      grant: "g",
      expected: DONE,
      grants: [undefined, undefined],
      signed: false,
    },
    { what: "two failed requests", execute: ["transport", "transport"], grant: "g", expected: null, grants: [undefined, undefined], signed: false },
    {
      what: "a refused grant",
      execute: [APPROVAL, { status: 403, body: { error: "grant rejected: expired" } }],
      grant: "g",
      expected: null,
      grants: [undefined, "g"],
      signed: true,
    },
  ] as const)("$what", async ({ execute, grant, expected, grants, signed }) => {
    const invoke = installBridge({ sign: () => grant });
    const net = fakeAgent({ "/admin/project": [bound("/home/u/p"), bound("/home/u/p")], "/execute": [...execute] });

    const answer = await runLocalCommand("rm -rf build", "/home/u/p", "run-1");

    expect(answer).toEqual(expected === null ? null : (expected as { body: unknown }).body);
    const runs = net.calls.filter((c) => c.path === "/execute");
    expect(runs.map((c) => c.body?.grant)).toEqual(grants);
    for (const run of runs) expect(run.body).toMatchObject({ command: "rm -rf build", run_id: "run-1" });
    const signs = invoke.mock.calls.filter(([command]) => command === "sign_command_grant");
    expect(signs).toEqual(
      signed ? [["sign_command_grant", { command: "rm -rf build", project: "local-1", runId: "run-1", folder: "/home/u/p", locale: "ru" }]] : [],
    );
    expect(net.unexpected).toEqual([]);
  });

  it("returns the agent's approval answer as it came when the person denies the command", async () => {
    installBridge({
      sign: () => {
        throw new Error("command not approved");
      },
    });
    const net = fakeAgent({ "/admin/project": [bound("/home/u/p")], "/execute": [APPROVAL] });
    expect(await runLocalCommand("rm -rf build", "/home/u/p", "run-1")).toEqual(APPROVAL.body);
    expect(net.calls.filter((c) => c.path === "/execute")).toHaveLength(1);
  });

  it("makes up a run id when none is given and uses it for the grant too", async () => {
    const invoke = installBridge({ sign: () => "g" });
    const net = fakeAgent({ "/admin/project": [bound("/home/u/p")], "/execute": [APPROVAL, DONE] });
    await runLocalCommand("rm -rf build", "/home/u/p");
    const [first, second] = net.calls.filter((c) => c.path === "/execute").map((c) => c.body?.run_id);
    expect(first).toMatch(/^[0-9a-f-]{36}$/);
    expect(second).toBe(first);
    expect(invoke).toHaveBeenCalledWith("sign_command_grant", expect.objectContaining({ command: "rm -rf build", project: "local-1", runId: first }));
  });

  it.each([
    { what: "outside the host", desktop: false, start: undefined },
    { what: "when the agent does not start", desktop: true, start: null },
  ])("gives none $what", async ({ desktop, start }) => {
    if (desktop) installBridge({ start });
    const net = fakeAgent({});
    expect(await runLocalCommand("ls", "/home/u/p", "r")).toBeNull();
    expect(net.calls).toEqual([]);
  });

  it.each([
    { what: "no usable folder", dir: "src", reply: [] as Reply[], error: AgentBindingError },
    { what: "an HTTP error of the binding", dir: "/home/u/p", reply: [{ status: 403, body: { error: "admin token required" } }], error: AgentHttpError },
  ])("lets $what reach the caller", async ({ dir, reply, error }) => {
    installBridge();
    const net = fakeAgent({ "/admin/project": reply });
    await expect(runLocalCommand("ls", dir, "r")).rejects.toBeInstanceOf(error);
    expect(net.paths()).not.toContain("/execute");
  });

  it("a binding that cannot reach the agent gives none", async () => {
    installBridge();
    fakeAgent({ "/admin/project": ["transport"] });
    expect(await runLocalCommand("ls", "/home/u/p", "r")).toBeNull();
  });
});

describe("cancelLocalRun", () => {
  it.each([
    { reply: { body: { ok: true } }, expected: true },
    { reply: { body: { ok: false, error: "no running command with this run_id" } }, expected: false },
    { reply: { status: 400, body: { error: "run_id is required" } }, expected: false },
    { reply: "transport" as const, expected: false },
  ])("$reply → $expected", async ({ reply, expected }) => {
    installBridge();
    const net = fakeAgent({ "/cancel": [reply] });
    expect(await cancelLocalRun("run-9")).toBe(expected);
    expect(net.calls[0].body).toEqual({ run_id: "run-9" });
  });

  it("is false outside the host", async () => {
    fakeAgent({});
    expect(await cancelLocalRun("run-9")).toBe(false);
  });
});

describe("pickFolder", () => {
  it.each([
    { reply: { body: { ok: true, path: "/home/u/chosen" } }, expected: "/home/u/chosen" },
    { reply: { body: { ok: true, path: "" } }, expected: null },
    { reply: { body: { ok: false, path: "", error: "cancelled" } }, expected: null },
    { reply: { status: 500, body: { error: "internal error" } }, expected: null },
    { reply: "transport" as const, expected: null },
  ])("$reply → $expected", async ({ reply, expected }) => {
    installBridge();
    const net = fakeAgent({ "/pick_folder": [reply] });
    expect(await pickFolder()).toBe(expected);
    expect(net.calls[0].body).toEqual({});
  });

  it("gives none outside the host without a request", async () => {
    const net = fakeAgent({});
    expect(await pickFolder()).toBeNull();
    expect(net.calls).toEqual([]);
  });
});

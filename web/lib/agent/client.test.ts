import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import {
  agentHealthy,
  agentPost,
  bindAgentProject,
  currentBinding,
  ensureLocalAgent,
  newRunId,
  resetLocalAgentClient,
  signGrant,
} from "./client.ts";
import { locale } from "../i18n/locale.ts";
import { AgentBindingError, AgentHttpError, AgentUnavailableError } from "./errors.ts";
import { HANDSHAKE, agentNeverAnswers, bound, fakeAgent, installBridge } from "./agent-fakes.testing.ts";

let warn: ReturnType<typeof vi.spyOn>;

beforeEach(() => {
  resetLocalAgentClient();
  warn = vi.spyOn(console, "warn").mockImplementation(() => {});
});

afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
  delete window.__QUORIX__;
});

describe("ensureLocalAgent", () => {
  it("outside the host gives none without asking anyone", async () => {
    const net = fakeAgent({});
    expect(await ensureLocalAgent()).toBeNull();
    expect(await agentPost("/execute", {})).toBeNull();
    expect(await agentHealthy()).toBe(false);
    await expect(bindAgentProject("/home/u/p")).rejects.toThrow(new AgentUnavailableError("local agent unavailable"));
    expect(await signGrant("ls", "p", "r")).toBeNull();
    expect(net.calls).toEqual([]);
  });

  it("shares one start among concurrent callers and keeps the handshake", async () => {
    let release!: (hs: unknown) => void;
    const invoke = installBridge({ start: () => new Promise((resolve) => (release = resolve)) });
    const first = ensureLocalAgent();
    const second = ensureLocalAgent();
    release({ ...HANDSHAKE, version: "1.0.0", pid: 7 });
    expect(await first).toEqual(HANDSHAKE);
    expect(await second).toEqual(HANDSHAKE);
    expect(await ensureLocalAgent()).toEqual(HANDSHAKE);
    expect(invoke).toHaveBeenCalledTimes(1);
  });

  it.each([
    { what: "port as text", start: { ...HANDSHAKE, port: "45123" }, warning: "invalid handshake from local agent" },
    { what: "fractional port", start: { ...HANDSHAKE, port: 45.5 }, warning: "invalid handshake from local agent" },
    { what: "missing instance", start: { port: 1, token: "t", admin_token: "a" }, warning: "invalid handshake from local agent" },
    { what: "null", start: null, warning: "invalid handshake from local agent" },
    {
      what: "a failed start",
      start: () => {
        throw new Error("agent handshake timeout (15s)");
      },
      warning: "agent handshake timeout (15s)",
    },
  ])("$what gives none, warns, and the next call asks the host again", async ({ start, warning }) => {
    const invoke = installBridge({ start });
    expect(await ensureLocalAgent()).toBeNull();
    expect(warn).toHaveBeenCalledWith("[quorix] local agent unavailable, using server:", new Error(warning));
    installBridge({ start: HANDSHAKE });
    expect(await ensureLocalAgent()).toEqual(HANDSHAKE);
    expect(invoke).toHaveBeenCalledTimes(1);
  });
});

describe("agentHealthy", () => {
  it("believes a healthy answer for 10 s, then asks again", async () => {
    vi.useFakeTimers({ toFake: ["Date"] });
    installBridge();
    const net = fakeAgent({ "/health": [{ body: { ok: true } }, { status: 500 }] });
    expect(await agentHealthy()).toBe(true);
    vi.advanceTimersByTime(9_999);
    expect(await agentHealthy()).toBe(true);
    expect(net.calls).toHaveLength(1);
    expect(net.calls[0]).toMatchObject({ url: "http://127.0.0.1:45123/health", method: "GET" });
    expect(net.calls[0].headers.get("x-agent-token")).toBe("tok");
    vi.advanceTimersByTime(1);
    expect(await agentHealthy()).toBe(false);
    expect(net.calls).toHaveLength(2);
  });

  it.each([
    { what: "a server error", reply: { status: 503 }, restarts: false },
    { what: "a transport failure (the agent is gone)", reply: "transport" as const, restarts: true },
    { what: "a refused token", reply: { status: 401 }, restarts: true },
  ])("$what is unhealthy and is not cached", async ({ reply, restarts }) => {
    const invoke = installBridge();
    const net = fakeAgent({ "/health": [reply, { body: {} }] });
    expect(await agentHealthy()).toBe(false);
    expect(await agentHealthy()).toBe(true);
    expect(net.calls).toHaveLength(2);
    expect(invoke).toHaveBeenCalledTimes(restarts ? 2 : 1);
  });

  it("gives up on an agent that does not answer within the time-out", async () => {
    vi.useFakeTimers();
    installBridge();
    agentNeverAnswers();
    const healthy = agentHealthy(500);
    await vi.advanceTimersByTimeAsync(500);
    expect(await healthy).toBe(false);
  });
});

describe("agentPost", () => {
  it("posts JSON with the agent token, and the admin token only when given", async () => {
    installBridge();
    const net = fakeAgent({ "/cancel": [{ body: { ok: true } }], "/admin/project": [{ body: { ok: true } }] });
    expect(await agentPost("/cancel", { run_id: "r1" })).toEqual({ ok: true });
    await agentPost("/admin/project", { dir: "/p" }, "adm");
    const [plain, admin] = net.calls;
    expect(plain).toMatchObject({ url: "http://127.0.0.1:45123/cancel", method: "POST", body: { run_id: "r1" } });
    expect(plain.headers.get("content-type")).toBe("application/json");
    expect(plain.headers.get("x-agent-token")).toBe("tok");
    expect(plain.headers.has("x-agent-admin")).toBe(false);
    expect(admin.headers.get("x-agent-admin")).toBe("adm");
  });

  it.each([
    { reply: "transport" as const, error: new AgentUnavailableError("local agent /execute: transport error"), restarts: false },
    { reply: { status: 401, body: { error: "unauthorized" } }, error: new AgentUnavailableError("local agent /execute: unauthorized"), restarts: true },
    { reply: { status: 409, body: { error: "no project bound" } }, error: new AgentHttpError("/execute", 409, "no project bound"), restarts: false },
    { reply: { status: 500, body: { error: 7 } }, error: new AgentHttpError("/execute", 500, ""), restarts: false },
    { reply: { status: 502 }, error: new AgentHttpError("/execute", 502, ""), restarts: false },
  ])("$reply raises $error.message and resets what it must", async ({ reply, error, restarts }) => {
    const invoke = installBridge();
    const net = fakeAgent({
      "/health": [{ body: {} }, { body: {} }],
      "/admin/project": [bound("/home/u/p"), bound("/home/u/p")],
      "/execute": [reply],
    });
    expect(await agentHealthy()).toBe(true);
    await bindAgentProject("/home/u/p");

    const err = await agentPost("/execute", { command: "ls" }).catch((e: unknown) => e);
    expect(err).toEqual(error);
    expect(err).toBeInstanceOf(error.constructor);
    if (err instanceof AgentHttpError) {
      expect(err.status).toBe((error as AgentHttpError).status);
      expect(err.agentError).toBe((error as AgentHttpError).agentError);
    }

    const connectionLost = error instanceof AgentUnavailableError;
    // After a lost connection the health cache and the binding are gone; an HTTP error keeps both.
    expect(currentBinding()).toEqual(connectionLost ? null : { id: "local-1", root: "/home/u/p", dir: "/home/u/p" });
    await agentHealthy();
    await bindAgentProject("/home/u/p");
    expect(net.paths().filter((p) => p !== "/execute")).toEqual(
      connectionLost ? ["/health", "/admin/project", "/health", "/admin/project"] : ["/health", "/admin/project"],
    );
    expect(invoke).toHaveBeenCalledTimes(restarts ? 2 : 1);
  });

  it.each([
    { path: "/execute", limit: 150_000 },
    { path: "/write_file", limit: 120_000 },
    { path: "/pick_folder", limit: 320_000 },
    { path: "/write_status", limit: 20_000 },
    { path: "/admin/project", limit: 20_000 },
  ])("gives up on $path after $limit ms without an answer", async ({ path, limit }) => {
    vi.useFakeTimers();
    installBridge();
    agentNeverAnswers();
    let outcome: unknown = "pending";
    void agentPost(path, {}).catch((e: unknown) => (outcome = e));
    await vi.advanceTimersByTimeAsync(limit - 1);
    expect(outcome).toBe("pending");
    await vi.advanceTimersByTimeAsync(1);
    expect(outcome).toEqual(new AgentUnavailableError("local agent " + path + ": transport error"));
  });

  it("error text of an HTTP failure names the path, the status and the agent's error", () => {
    expect(new AgentHttpError("/write_file", 403, "outside root").message).toBe("local agent /write_file: HTTP 403: outside root");
    expect(new AgentHttpError("/write_file", 500, "").message).toBe("local agent /write_file: HTTP 500");
  });
});

describe("bindAgentProject", () => {
  it("normalises the folder, binds it once, and binds again only for another folder", async () => {
    installBridge();
    const net = fakeAgent({
      "/admin/project": [bound("C:/p"), { body: { ok: true, project: "local-2", root: "D:\\q\\" } }],
    });
    expect(await bindAgentProject(" C:\\p\\ ")).toBe("local-1");
    expect(await bindAgentProject("C:/p")).toBe("local-1");
    expect(await bindAgentProject("D:\\q")).toBe("local-2");
    expect(net.calls.map((c) => c.body)).toEqual([
      { project_id: "local", dir: "C:/p" },
      { project_id: "local", dir: "D:/q" },
    ]);
    expect(net.calls[0].headers.get("x-agent-admin")).toBe("adm");
    expect(currentBinding()).toEqual({ id: "local-2", root: "D:/q", dir: "D:/q" });
  });

  it.each([{ dir: "" }, { dir: "src" }, { dir: "/workspace/p" }, { dir: undefined }])(
    "a non-absolute folder $dir keeps the earlier binding, and without one is refused",
    async ({ dir }) => {
      installBridge();
      const net = fakeAgent({ "/admin/project": [bound("/home/u/p")] });
      await expect(bindAgentProject(dir)).rejects.toThrow(
        new AgentBindingError('no absolute project directory: refusing to bind agent project to "."'),
      );
      await bindAgentProject("/home/u/p");
      expect(await bindAgentProject(dir)).toBe("local-1");
      expect(net.calls).toHaveLength(1);
    },
  );

  it.each([
    { body: { ok: false, error: "not a folder: /nope" }, message: "agent rejected project dir: not a folder: /nope" },
    { body: { ok: false }, message: "agent rejected project dir" },
    { body: { ok: true, root: "/nope" }, message: "agent rejected project dir" },
  ])("the answer $body raises the binding error '$message' and binds nothing", async ({ body, message }) => {
    installBridge();
    fakeAgent({ "/admin/project": [{ body }] });
    const err = await bindAgentProject("/nope").catch((e: unknown) => e);
    expect(err).toBeInstanceOf(AgentBindingError);
    expect((err as Error).message).toBe(message);
    expect(currentBinding()).toBeNull();
  });
});

describe("signGrant", () => {
  it.each([
    { what: "a grant", sign: () => "claims.mac", expected: "claims.mac" },
    { what: "an empty text", sign: () => "", expected: null },
    { what: "a non-text", sign: () => ({ grant: "x" }), expected: null },
  ])("$what from the host gives $expected", async ({ sign, expected }) => {
    const invoke = installBridge({ sign });
    expect(await signGrant("rm -rf build", "local-1", "run-1")).toBe(expected);
    expect(invoke).toHaveBeenCalledWith("sign_command_grant", { command: "rm -rf build", project: "local-1", runId: "run-1", locale: "ru" });
  });

  it("passes the folder it is given and the page's current language to the host's dialog", async () => {
    const invoke = installBridge({ sign: () => "g" });
    locale.value = "en";
    try {
      expect(await signGrant("make", "local-1", "run-2", "/home/u/p")).toBe("g");
    } finally {
      locale.value = "ru";
    }
    expect(invoke).toHaveBeenCalledWith("sign_command_grant", { command: "make", project: "local-1", runId: "run-2", folder: "/home/u/p", locale: "en" });
  });

  it("a failed signing warns and gives none", async () => {
    installBridge({
      sign: () => {
        throw "command not approved";
      },
    });
    expect(await signGrant("x", "p", "r")).toBeNull();
    expect(warn).toHaveBeenCalledWith("[quorix] sign_command_grant failed:", new Error("command not approved"));
  });
});

describe("newRunId", () => {
  it("is a version-4 UUID when the platform has one, else a time-and-random id", () => {
    expect(newRunId()).toMatch(/^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
    expect(newRunId()).not.toBe(newRunId());
    vi.stubGlobal("crypto", {});
    expect(newRunId()).toMatch(/^run-\d+-[0-9a-f]+$/);
  });
});

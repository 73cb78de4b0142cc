import { afterEach, describe, expect, it, vi } from "vitest";
import {
  appVersion,
  checkForUpdate,
  installUpdate,
  invokeHost,
  isDesktop,
  listenHost,
  onUpdateProgress,
  onUpdateStatus,
  restartApp,
  type QuorixBridge,
} from "./desktop.ts";

/** A fake bridge whose events can be fired by name. */
function installFakeBridge(overrides: Partial<QuorixBridge> = {}) {
  const handlers = new Map<string, Set<(payload: unknown) => void>>();
  const bridge: QuorixBridge = {
    invoke: vi.fn(async () => null) as QuorixBridge["invoke"],
    listen: (event, handler) => {
      if (!handlers.has(event)) handlers.set(event, new Set());
      handlers.get(event)!.add(handler);
      return () => handlers.get(event)!.delete(handler);
    },
    appVersion: async () => "0.9.36",
    checkUpdate: async () => null,
    restart: vi.fn(async () => {}),
    ...overrides,
  };
  window.__QUORIX__ = bridge;
  const fire = (event: string, payload: unknown) => handlers.get(event)?.forEach((h) => h(payload));
  return { bridge, fire };
}

afterEach(() => {
  delete window.__QUORIX__;
});

describe("outside the host", () => {
  it("is not the desktop; host calls say so and nothing arrives", async () => {
    expect(isDesktop()).toBe(false);
    await expect(invokeHost("install_update")).rejects.toThrow("desktop required");
    await expect(restartApp()).rejects.toThrow("desktop required");
    expect(await appVersion()).toBeNull();
    expect(await checkForUpdate()).toBeNull();
    expect(() => listenHost("updater://progress", () => {})()).not.toThrow();
  });

  it("an object without invoke is not a bridge", () => {
    (window as { __QUORIX__?: unknown }).__QUORIX__ = {};
    expect(isDesktop()).toBe(false);
  });
});

describe("inside the host", () => {
  it("passes commands and arguments through and returns the result", async () => {
    const { bridge } = installFakeBridge({ invoke: vi.fn(async () => ({ port: 1 })) as QuorixBridge["invoke"] });
    expect(isDesktop()).toBe(true);
    expect(await invokeHost("sign_command_grant", { command: "ls", project: "p", runId: "r" })).toEqual({ port: 1 });
    await installUpdate();
    expect(vi.mocked(bridge.invoke).mock.calls).toEqual([
      ["sign_command_grant", { command: "ls", project: "p", runId: "r" }],
      ["install_update", undefined],
    ]);
  });

  it.each([
    { what: "an Error", reason: new Error("failed to open url: x") },
    { what: "a bare string", reason: "failed to open url: x" },
  ])("a host failure given as $what rejects with an Error of the host's text", async ({ reason }) => {
    installFakeBridge({ invoke: vi.fn(async () => Promise.reject(reason)) as QuorixBridge["invoke"], checkUpdate: async () => Promise.reject(reason) });
    const err = await invokeHost("open_external", { url: "x" }).catch((e: unknown) => e);
    expect(err).toBeInstanceOf(Error);
    expect((err as Error).message).toBe("failed to open url: x");
    await expect(checkForUpdate()).rejects.toThrow("failed to open url: x");
  });

  it("reports the version, the offered update and restarts", async () => {
    const offer = { version: "0.9.37", notes: "fixes" };
    const { bridge } = installFakeBridge({ checkUpdate: async () => offer });
    expect(await appVersion()).toBe("0.9.36");
    expect(await checkForUpdate()).toEqual(offer);
    await restartApp();
    expect(bridge.restart).toHaveBeenCalledTimes(1);
  });

  it("delivers update progress and status until unsubscribed, ignoring malformed payloads", () => {
    const { fire } = installFakeBridge();
    const progress: number[] = [];
    const status: string[] = [];
    const stopProgress = onUpdateProgress((p) => progress.push(p));
    const stopStatus = onUpdateStatus((s) => status.push(s));
    fire("updater://progress", 10);
    fire("updater://progress", "50");
    fire("updater://progress", 100);
    fire("updater://status", "installing");
    fire("updater://status", 3);
    stopProgress();
    stopStatus();
    fire("updater://progress", 100);
    fire("updater://status", "installing");
    expect(progress).toEqual([10, 100]);
    expect(status).toEqual(["installing"]);
  });
});

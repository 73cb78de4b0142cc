import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { resetLocalAgentClient } from "./client.ts";
import { AgentHttpError } from "./errors.ts";
import { localFileOp, readLocalFile, saveLocalFileChecked, searchLocalFiles } from "./files.ts";
import { bound, fakeAgent, installBridge } from "./agent-fakes.testing.ts";

const FOLDER = "/home/u/proj";

beforeEach(() => {
  resetLocalAgentClient();
  vi.spyOn(console, "warn").mockImplementation(() => {});
});

afterEach(() => {
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
  delete window.__QUORIX__;
});

describe("readLocalFile", () => {
  it("answers the exact bytes (CR LF, a byte-order mark, bytes that are not UTF-8) with the hash, naming the bound root", async () => {
    installBridge();
    const bytes = [0xef, 0xbb, 0xbf, 0x61, 0x0d, 0x0a, 0xe9];
    const agent = fakeAgent({
      "/admin/project": [bound(FOLDER)],
      "/read_file": [{ body: { ok: true, too_large: false, size: 7, mtime_ms: 5, sha256: "ab", data_b64: btoa(String.fromCharCode(...bytes)) } }],
    });
    const read = await readLocalFile(FOLDER, "src/a.txt");
    expect(read).toMatchObject({ kind: "bytes", size: 7, mtimeMs: 5, sha256: "ab" });
    expect(read?.kind === "bytes" && [...read.bytes]).toEqual(bytes);
    expect(agent.calls[1]!.body).toEqual({ path: "src/a.txt", expect_root: FOLDER });
  });

  it("answers only the size of a file too large to open", async () => {
    installBridge();
    fakeAgent({ "/admin/project": [bound(FOLDER)], "/read_file": [{ body: { ok: true, too_large: true, size: 9e6, mtime_ms: 1 } }] });
    expect(await readLocalFile(FOLDER, "big.bin")).toEqual({ kind: "too_large", size: 9e6, mtimeMs: 1 });
  });

  it("raises the agent's refusal instead of answering an empty file", async () => {
    installBridge();
    fakeAgent({ "/admin/project": [bound(FOLDER)], "/read_file": [{ status: 404, body: { error: "no such file: a.txt", code: "not_found" } }] });
    const failure = await readLocalFile(FOLDER, "a.txt").catch((error: unknown) => error);
    expect(failure).toBeInstanceOf(AgentHttpError);
    expect((failure as AgentHttpError).status).toBe(404);
  });

  it("binds the folder again when another one was bound meanwhile, and reads from the right one", async () => {
    installBridge();
    const agent = fakeAgent({
      "/admin/project": [bound(FOLDER), bound(FOLDER)],
      "/read_file": [
        { status: 409, body: { error: "another project folder is bound", code: "binding_changed" } },
        { body: { ok: true, too_large: false, size: 1, mtime_ms: 1, sha256: "cd", data_b64: "eA==" } },
      ],
    });
    expect(await readLocalFile(FOLDER, "a.txt")).toMatchObject({ kind: "bytes", sha256: "cd" });
    expect(agent.paths()).toEqual(["/admin/project", "/read_file", "/admin/project", "/read_file"]);
    expect(agent.calls[2]!.headers.get("X-Agent-Admin")).toBe("adm");
  });

  it("answers null outside the host, sending nothing", async () => {
    const agent = fakeAgent({});
    expect(await readLocalFile(FOLDER, "a.txt")).toBeNull();
    expect(agent.calls).toEqual([]);
  });
});

describe("saveLocalFileChecked", () => {
  it.each([
    { what: "expects the hash that was read", expected: "h1" as string | null | undefined, sent: { expected_sha256: "h1" } },
    { what: "expects no file for a new one", expected: null, sent: { expected_sha256: null } },
    { what: "overwrites when the person chose to", expected: undefined, sent: {} },
  ])("$what", async ({ expected, sent }) => {
    installBridge();
    const agent = fakeAgent({ "/admin/project": [bound(FOLDER)], "/save_file": [{ body: { ok: true, conflict: false, sha256: "h2", mtime_ms: 3 } }] });
    expect(await saveLocalFileChecked(FOLDER, "a.txt", "eA==", expected)).toEqual({ ok: true, sha256: "h2", mtimeMs: 3 });
    expect(agent.calls[1]!.body).toEqual({ path: "a.txt", data_b64: "eA==", expect_root: FOLDER, ...sent });
  });

  it("reports a file changed on disk as a conflict with the hash now", async () => {
    installBridge();
    fakeAgent({ "/admin/project": [bound(FOLDER)], "/save_file": [{ body: { ok: false, conflict: true, sha256: null } }] });
    expect(await saveLocalFileChecked(FOLDER, "a.txt", "eA==", "h1")).toEqual({ ok: false, conflict: true, sha256: null });
  });
});

describe("search and changes", () => {
  it("keeps only well-formed search results", async () => {
    installBridge();
    fakeAgent({
      "/admin/project": [bound(FOLDER)],
      "/search": [{ body: { files: [{ path: "a.py", matches: [{ line: 2, column: 1, preview: "x", from: 0, to: 1 }, { line: 3 }] }, { path: 7 }], matches: 1, truncated: false } }],
    });
    expect(await searchLocalFiles(FOLDER, "x", { regex: false, caseSensitive: true })).toEqual({
      files: [{ path: "a.py", matches: [{ line: 2, column: 1, preview: "x", from: 0, to: 1 }] }],
      matches: 1,
      truncated: false,
    });
  });

  it("sends one change and answers its path", async () => {
    installBridge();
    const agent = fakeAgent({ "/admin/project": [bound(FOLDER)], "/file_op": [{ body: { ok: true, path: "b.txt" } }] });
    expect(await localFileOp(FOLDER, { op: "rename", path: "a.txt", to: "b.txt" })).toEqual({ path: "b.txt" });
    expect(agent.calls[1]!.body).toEqual({ op: "rename", path: "a.txt", to: "b.txt", expect_root: FOLDER });
  });
});

// @vitest-environment node
/**
 * Applying a code block and undoing it on real files through the real reference agent: the
 * project's file access as the shell builds it, the review's read, the hash-checked write and
 * the undo. Each case starts from a fresh file and may change it on disk between the steps, as
 * another program would.
 */
import { existsSync, mkdirSync, mkdtempSync, readFileSync, realpathSync, rmSync, symlinkSync, unlinkSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { resetLocalAgentClient } from "../../../lib/agent.ts";
import { startReferenceAgent, type ReferenceAgent } from "../../../lib/agent/reference-agent.testing.ts";
import { prepareApply, undoApplied, writeReviewed } from "../render/apply-change.ts";
import { reviewFilesFor } from "./review-files.ts";

let agent: ReferenceAgent;
let base: string;
let project: string;

beforeAll(async () => {
  agent = await startReferenceAgent();
  base = realpathSync(mkdtempSync(join(tmpdir(), "quorix-apply-")));
  project = join(base, "project");
  mkdirSync(project);
  mkdirSync(join(base, "outside"));
  symlinkSync(join(base, "outside"), join(project, "out"));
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

const files = () => reviewFilesFor("p1", { projectDir: project, localDir: project })!;
const onDisk = (name: string) => (existsSync(join(project, name)) ? readFileSync(join(project, name)) : null);
const bytes = (text: string) => Buffer.from(text, "utf8");

/** What happens to the file on disk between two steps, as another program would do it. */
type Meddle = ((path: string) => void) | null;
const rewrite: Meddle = (path) => writeFileSync(path, "someone else's text\n");
const remove: Meddle = (path) => unlinkSync(path);

const cases: {
  name: string;
  file: string | null;
  code: string;
  written: string | null;
  beforeWrite?: Meddle;
  writeError?: string;
  beforeUndo?: Meddle;
  undoError?: string;
  afterUndo?: string | null;
}[] = [
  { name: "an unchanged LF file", file: "a\nb\nc\n", code: "a\nB\nc", written: "a\nB\nc\n", afterUndo: "a\nb\nc\n" },
  { name: "a CR LF file with a byte-order mark", file: "\ufeffone\r\ntwo\r\n", code: "one\ntwo\nthree\n", written: "\ufeffone\r\ntwo\r\nthree\r\n", afterUndo: "\ufeffone\r\ntwo\r\n" },
  { name: "a file without a final newline", file: "x = 1", code: "x = 2\n", written: "x = 2", afterUndo: "x = 1" },
  { name: "a file that does not exist yet", file: null, code: "fresh", written: "fresh\n", afterUndo: null },
  { name: "a file changed between the review and the write", file: "v1\n", code: "v2\n", beforeWrite: rewrite, written: "someone else's text\n", writeError: "changed" },
  { name: "a file deleted between the review and the write", file: "v1\n", code: "v2\n", beforeWrite: remove, written: null, writeError: "deleted" },
  { name: "a file changed after the apply", file: "v1\n", code: "v2\n", written: "v2\n", beforeUndo: rewrite, undoError: "changed", afterUndo: "someone else's text\n" },
  { name: "a file deleted after the apply", file: "v1\n", code: "v2\n", written: "v2\n", beforeUndo: remove, undoError: "deleted", afterUndo: null },
  { name: "a created file changed after the apply", file: null, code: "new\n", written: "new\n", beforeUndo: rewrite, undoError: "changed", afterUndo: "someone else's text\n" },
];

describe("apply and undo on real files", () => {
  it.each(cases.map((c, i) => ({ ...c, index: i })))("$name", async (c) => {
    const name = "case" + c.index + ".txt";
    const full = join(project, name);
    if (c.file !== null) writeFileSync(full, c.file);

    const ready = await prepareApply(files(), name, c.code);
    if (!ready.ok) throw new Error("prepare failed: " + ready.code + " " + ready.detail);
    expect(ready.base.before?.text ?? null).toBe(c.file === null ? null : c.file.replace(/^\ufeff/, "").replace(/\r\n/g, "\n"));

    c.beforeWrite?.(full);
    const written = await writeReviewed(files(), ready.base, ready.proposed);
    expect(onDisk(name)).toEqual(c.written === null ? null : bytes(c.written));
    if (c.writeError) {
      expect(written).toMatchObject({ ok: false, code: c.writeError });
      return;
    }
    if (!written.ok) throw new Error("write failed: " + written.code);

    c.beforeUndo?.(full);
    const undone = await undoApplied(files(), written.change);
    expect(undone.ok ? "" : undone.code).toBe(c.undoError ?? "");
    expect(onDisk(name)).toEqual(c.afterUndo === null || c.afterUndo === undefined ? null : bytes(c.afterUndo));
  });

  it("refuses a name that leads out of the project and writes nothing there", async () => {
    const ready = await prepareApply(files(), "out/planted.txt", "evil\n");
    expect(ready).toMatchObject({ ok: false, code: "failed" });
    const forced = await writeReviewed(files(), { path: "out/planted.txt", before: null }, "evil\n");
    expect(forced).toMatchObject({ ok: false, code: "failed" });
    expect(existsSync(join(base, "outside", "planted.txt"))).toBe(false);
  });

  it("reports an agent that cannot be reached instead of writing anywhere else", async () => {
    writeFileSync(join(project, "kept.txt"), "kept\n");
    vi.stubGlobal("window", {});
    resetLocalAgentClient();
    const fetchSpy = vi.spyOn(globalThis, "fetch");
    const written = await writeReviewed(files(), { path: "kept.txt", before: null }, "lost\n");
    expect(written).toMatchObject({ ok: false, code: "unavailable" });
    expect(fetchSpy).not.toHaveBeenCalled();
    expect(readFileSync(join(project, "kept.txt"), "utf8")).toBe("kept\n");
  });
});

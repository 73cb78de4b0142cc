import { createHash } from "node:crypto";
import { closeSync, fstatSync, mkdirSync, openSync, readSync, renameSync, rmSync, statSync, writeFileSync } from "node:fs";
import path from "node:path";
import type { AppContext, Area } from "../context.ts";
import { conflict, HttpError, invalid, notFound } from "../http/errors.ts";
import { reqString } from "../http/validate.ts";
import { checkWritableNames, resolveUserPath, serverProjectFolders, staysInside } from "../folders/user-folders.ts";
import { walkFolder } from "../folders/walk.ts";
import { inlineEdit } from "./inline-edit.ts";
import { createEntry, deleteEntry, renameEntry } from "./files-ops.ts";
import { listFolder, projectFiles, searchProject } from "./files-tree.ts";

/** Largest file read or written through the editor. */
export const MAX_EDITOR_FILE = 2 << 20;
// The byte-order mark stays in the text: dropping it here would drop it from the file on save.
const UTF8 = new TextDecoder("utf-8", { fatal: true, ignoreBOM: true });

/** Largest listing of GET /workspace/files. */
export const MAX_LISTED = 5000;

interface FileEntryOut {
  path: string;
  type: "file" | "dir";
  size?: number;
}

interface TextRead {
  content: string;
  sha256: string;
  mtimeMs: number;
}

const sha256 = (data: Buffer | string) => createHash("sha256").update(data).digest("hex");

/** The SHA-256 of a file now, or null when there is none. */
function currentHash(fsPath: string): string | null {
  try {
    const stat = statSync(fsPath);
    if (!stat.isFile()) return null;
  } catch {
    return null;
  }
  return sha256(readBytes(fsPath).data);
}

/** The bytes of an open file of `size` bytes, fewer when it shrank while read. */
function readOpenFile(fd: number, size: number): Buffer {
  const buffer = Buffer.alloc(size);
  let offset = 0;
  while (offset < size) {
    const read = readSync(fd, buffer, offset, size - offset, offset);
    if (read === 0) break;
    offset += read;
  }
  return buffer.subarray(0, offset);
}

function readBytes(fsPath: string): { data: Buffer; mtimeMs: number } {
  const fd = openSync(fsPath, "r");
  try {
    const stat = fstatSync(fd);
    return { data: readOpenFile(fd, stat.size), mtimeMs: Math.floor(stat.mtimeMs) };
  } finally {
    closeSync(fd);
  }
}

function readText(fsPath: string): TextRead {
  const fd = openSync(fsPath, "r");
  try {
    const stat = fstatSync(fd);
    if (!stat.isFile()) throw notFound();
    if (stat.size > MAX_EDITOR_FILE) throw new HttpError(413, "file_too_large");
    const data = readOpenFile(fd, stat.size);
    // Text only: a binary file shown as text and saved back would be destroyed.
    if (data.subarray(0, 8192).includes(0)) throw new HttpError(415, "binary_file");
    try {
      return { content: UTF8.decode(data), sha256: sha256(data), mtimeMs: Math.floor(stat.mtimeMs) };
    } catch {
      throw new HttpError(415, "binary_file");
    }
  } finally {
    closeSync(fd);
  }
}

/** Writes through a temporary file and a rename, so a failed write never leaves half a file. */
function writeAtomically(fsPath: string, content: string): void {
  const temp = path.join(path.dirname(fsPath), `.${path.basename(fsPath)}.${process.pid}.${Date.now()}.tmp`);
  try {
    writeFileSync(temp, content);
    renameSync(temp, fsPath);
  } catch (error) {
    rmSync(temp, { force: true });
    throw error;
  }
}

export const filesArea: Area = {
  name: "files",
  register(ctx: AppContext) {
    const { api } = ctx.router;

    /** Every file and folder of the user's server projects, as paths under the workspace root. */
    api.get("/workspace/files", (req): FileEntryOut[] => {
      const out: FileEntryOut[] = [];
      for (const folder of serverProjectFolders(ctx, req.user!.id)) {
        if (out.length >= MAX_LISTED) break;
        const slug = folder.interfacePath.split("/").pop()!;
        out.push({ path: slug, type: "dir" });
        const { entries } = walkFolder(folder.fsPath, { maxEntries: MAX_LISTED - out.length, sizes: true });
        for (const entry of entries) {
          out.push(entry.type === "file" ? { path: `${slug}/${entry.path}`, type: "file", size: entry.size } : { path: `${slug}/${entry.path}`, type: "dir" });
        }
      }
      return out;
    });

    api.get("/workspace/file", (req) => {
      const target = resolveUserPath(ctx, req.user!.id, "path", req.query.get("path") ?? "");
      try {
        if (!statSync(target.fsPath).isFile()) throw notFound();
      } catch (error) {
        if (error instanceof HttpError) throw error;
        throw notFound();
      }
      const read = readText(target.fsPath);
      return { path: target.workspacePath, content: read.content, size: Buffer.byteLength(read.content), sha256: read.sha256, mtime_ms: read.mtimeMs };
    });

    api.post("/workspace/file", (req) => {
      const target = resolveUserPath(ctx, req.user!.id, "path", reqString(req.body, "path", { max: 1024 }));
      if (target.relative === "") throw invalid("path", "must name a file inside the project");
      checkWritableNames("path", target.relative.split("/"), target.fsPath);
      const content = req.body.content;
      if (typeof content !== "string") throw invalid("content", content === undefined ? "required" : "must be a string");
      if (Buffer.byteLength(content) > MAX_EDITOR_FILE) throw new HttpError(413, "file_too_large");
      // With `expected_sha256` the save goes through only over the file the editor read (null: no
      // file); a file changed on disk meanwhile answers 409 with its hash now, and nothing is written.
      const expected = req.body.expected_sha256;
      if (expected !== undefined && expected !== null && typeof expected !== "string") throw invalid("expected_sha256", "must be a string or null");
      if (expected !== undefined) {
        const now = currentHash(target.fsPath);
        if (now !== expected) throw conflict({ code: "file_changed", sha256: now });
      }
      mkdirSync(path.dirname(target.fsPath), { recursive: true });
      // The folders just made could only be plain ones, but a link swapped in meanwhile is refused.
      if (!staysInside(target.folder.fsPath, target.fsPath)) throw invalid("path", "leads outside the project folder");
      try {
        if (statSync(target.fsPath).isDirectory()) throw invalid("path", "is a folder");
      } catch (error) {
        if (error instanceof HttpError) throw error;
      }
      writeAtomically(target.fsPath, content);
      return { ok: true, path: target.workspacePath, size: Buffer.byteLength(content), sha256: sha256(content), mtime_ms: Math.floor(statSync(target.fsPath).mtimeMs) };
    }, { bodyLimit: MAX_EDITOR_FILE * 2 + (64 << 10) });

    /** One folder of a project ("abc" or "abc/src"), for a tree that loads folders as they open. */
    api.get("/workspace/folder", (req) => {
      const target = resolveUserPath(ctx, req.user!.id, "path", req.query.get("path") ?? "");
      const { entries, truncated } = listFolder(target.folder.fsPath, target.relative, target.fsPath);
      const slug = target.workspacePath.split("/")[0]!;
      return { path: target.workspacePath, entries: entries.map((entry) => ({ ...entry, path: `${slug}/${entry.path}` })), truncated };
    });

    /** Every file of a project that is not ignored, for quick open. */
    api.get("/workspace/project-files", async (req) => {
      const target = resolveUserPath(ctx, req.user!.id, "path", req.query.get("path") ?? "");
      if (target.relative !== "") throw invalid("path", "must be a project folder");
      const slug = target.workspacePath;
      const { files, truncated } = await projectFiles(target.folder.fsPath);
      return { files: files.map((file) => `${slug}/${file}`), truncated };
    });

    /** Search in a project's files: `q`, `regex` and `case` ("1" for on). */
    api.get("/workspace/search", async (req) => {
      const target = resolveUserPath(ctx, req.user!.id, "path", req.query.get("path") ?? "");
      if (target.relative !== "") throw invalid("path", "must be a project folder");
      const answer = await searchProject(target.folder.fsPath, {
        query: req.query.get("q") ?? "",
        regex: req.query.get("regex") === "1",
        caseSensitive: req.query.get("case") === "1",
      });
      return { ...answer, files: answer.files.map((file) => ({ ...file, path: `${target.workspacePath}/${file.path}` })) };
    });

    api.post("/workspace/entry", (req) => {
      const type = req.body.type;
      if (type !== "file" && type !== "dir") throw invalid("type", "must be file or dir");
      const target = resolveUserPath(ctx, req.user!.id, "path", reqString(req.body, "path", { max: 1024 }));
      createEntry(target, type);
      return { ok: true, path: target.workspacePath, type };
    });

    api.post("/workspace/rename", (req) => {
      const source = resolveUserPath(ctx, req.user!.id, "path", reqString(req.body, "path", { max: 1024 }));
      const target = resolveUserPath(ctx, req.user!.id, "to", reqString(req.body, "to", { max: 1024 }));
      renameEntry(source, target);
      return { ok: true, path: target.workspacePath };
    });

    api.post("/workspace/delete", (req) => {
      const target = resolveUserPath(ctx, req.user!.id, "path", reqString(req.body, "path", { max: 1024 }));
      deleteEntry(target);
      return { ok: true, path: target.workspacePath };
    });

    api.post("/workspace/inline-edit", (req) => {
      const filePath = typeof req.body.file_path === "string" ? req.body.file_path.slice(0, 1024) : "";
      const selected = req.body.selected_code;
      if (typeof selected !== "string") throw invalid("selected_code", selected === undefined ? "required" : "must be a string");
      if (selected.length > 200_000) throw invalid("selected_code", "must be at most 200000 characters");
      const instruction = reqString(req.body, "instruction", { max: 2000 });
      return inlineEdit(filePath, selected, instruction);
    }, { bodyLimit: 1 << 20 });
  },
};

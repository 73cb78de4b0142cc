/**
 * Applying a code block to a file and taking it back, without a DOM. A change is always made
 * against the file as it was read: the write names the hash of that read, so a file that changed
 * meanwhile is never overwritten, and an undo names the hash the write left, so a file edited
 * after the change keeps the edits. Line ends, a byte-order mark and the final newline stay as
 * the file had them.
 */
import { errorMessage } from "../../../lib/error-message.ts";
import { ReviewFileError, type ReviewFiles, type ReviewFormat } from "./review-files.ts";

export type ApplyErrorCode = "binary" | "too_large" | "changed" | "deleted" | "unavailable" | "failed" | "no_project";

export type ApplyFailure = { ok: false; code: ApplyErrorCode; detail: string };

/** The file a review is made against: its text and hash, or null when it does not exist yet. */
export interface ApplyBase {
  path: string;
  before: { text: string; format: ReviewFormat; sha256: string } | null;
}

/** One written change: enough to show it again and to put the file back as it was. */
export interface AppliedChange {
  path: string;
  /** The file before the write; null when the write created it. */
  before: { text: string; format: ReviewFormat } | null;
  after: { text: string; format: ReviewFormat };
  /** The file's hash right after the write: an undo goes through only while it still has it. */
  sha256: string;
  at: number;
}

const NEW_FILE_FORMAT: ReviewFormat = { eol: "\n", bom: false };

function failure(code: ApplyErrorCode, detail = ""): ApplyFailure {
  return { ok: false, code, detail };
}

function fromError(error: unknown): ApplyFailure {
  if (error instanceof ReviewFileError) return failure(error.code, error.message);
  return failure("failed", errorMessage(error));
}

/**
 * The block's code as the file's new text: "\n" line ends (the write puts the file's own back),
 * no byte-order mark, and a final newline exactly when the file had one (a new file gets one).
 */
export function shapeProposal(code: string, current: string | null): string {
  let text = code.replace(/^\ufeff/, "").replace(/\r\n?/g, "\n");
  const wantsNewline = current === null || current === "" ? true : current.endsWith("\n");
  if (wantsNewline && text !== "" && !text.endsWith("\n")) text += "\n";
  if (!wantsNewline) text = text.replace(/\n+$/, "");
  return text;
}

/** Reads the file as it is now and shapes the proposal against it. */
export async function prepareApply(
  files: ReviewFiles,
  path: string,
  code: string,
): Promise<{ ok: true; base: ApplyBase; proposed: string } | ApplyFailure> {
  try {
    const read = await files.read(path);
    if (read.kind === "binary" || read.kind === "too_large") return failure(read.kind);
    const before = read.kind === "text" ? { text: read.text, format: read.format, sha256: read.sha256 } : null;
    return { ok: true, base: { path, before }, proposed: shapeProposal(code, before?.text ?? null) };
  } catch (error) {
    return fromError(error);
  }
}

/** Writes the reviewed text, provided the file is still as it was read. */
export async function writeReviewed(
  files: ReviewFiles,
  base: ApplyBase,
  text: string,
  now: number = Date.now(),
): Promise<{ ok: true; change: AppliedChange } | ApplyFailure> {
  const format = base.before?.format ?? NEW_FILE_FORMAT;
  try {
    const saved = await files.save(base.path, text, format, base.before?.sha256 ?? null);
    if (!saved.ok) return failure(base.before !== null && saved.sha256 === null ? "deleted" : "changed");
    const before = base.before ? { text: base.before.text, format: base.before.format } : null;
    return { ok: true, change: { path: base.path, before, after: { text, format }, sha256: saved.sha256, at: now } };
  } catch (error) {
    return fromError(error);
  }
}

/**
 * Puts the file back as it was before `change`, while it still is exactly as the change left it;
 * a file the change created is removed.
 */
export async function undoApplied(files: ReviewFiles, change: AppliedChange): Promise<{ ok: true } | ApplyFailure> {
  try {
    if (change.before === null) {
      const now = await files.read(change.path);
      if (now.kind === "missing") return failure("deleted");
      if (now.kind !== "text" || now.sha256 !== change.sha256) return failure("changed");
      await files.remove(change.path);
      return { ok: true };
    }
    const saved = await files.save(change.path, change.before.text, change.before.format, change.sha256);
    if (!saved.ok) return failure(saved.sha256 === null ? "deleted" : "changed");
    return { ok: true };
  } catch (error) {
    return fromError(error);
  }
}

/** Whether the file is still exactly as `change` left it (an undo would go through). */
export async function stillAsApplied(files: ReviewFiles, change: AppliedChange): Promise<boolean> {
  try {
    const now = await files.read(change.path);
    return now.kind === "text" && now.sha256 === change.sha256;
  } catch {
    return false;
  }
}

/**
 * The file access a review of a change needs: an exact read with its hash, a write that goes
 * through only while the file still has the hash the review was made against, and removal of a
 * file a change created. The shell hands in the project's own files (the local folder through
 * the agent on the desktop, the service's folder otherwise); the render layer never picks one.
 */
import { createContext } from "preact";

/** How a text file keeps its lines on disk, so a write gives them back the same way. */
export interface ReviewFormat {
  eol: "\n" | "\r\n";
  bom: boolean;
}

export type ReviewRead =
  | { kind: "text"; text: string; format: ReviewFormat; sha256: string }
  | { kind: "missing" }
  | { kind: "binary" }
  | { kind: "too_large" };

/** Written (with the new hash), or refused because the file's hash was no longer `expected`. */
export type ReviewSave = { ok: true; sha256: string } | { ok: false; sha256: string | null };

/** Why a file call failed, for the dictionary text the person reads. */
export type ReviewErrorCode = "unavailable" | "failed" | "no_project";

export class ReviewFileError extends Error {
  constructor(
    readonly code: ReviewErrorCode,
    message: string,
  ) {
    super(message);
    this.name = "ReviewFileError";
  }
}

export interface ReviewFiles {
  /** Which project the files belong to, so records of applied changes are kept per project. */
  readonly projectKey: string;
  /** True for a folder on this computer, written by the desktop's own job runner. */
  readonly local: boolean;
  /** The task the chat shows now, for the record of what was applied from where ("" for none). */
  currentTask(): string;
  read(path: string): Promise<ReviewRead>;
  /** Writes `text` in `format` when the file's hash is still `expected` (null: it must not exist). */
  save(path: string, text: string, format: ReviewFormat, expected: string | null): Promise<ReviewSave>;
  remove(path: string): Promise<void>;
}

/** The project's files, or null where nothing can be written (no project open). */
export const ReviewFilesContext = createContext<ReviewFiles | null>(null);

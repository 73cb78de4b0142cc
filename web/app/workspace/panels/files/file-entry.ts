/** One file or folder of a project, as the listing gives it. */
export interface FileEntry {
  /** Relative, "/"-separated, without a leading "./". */
  path: string;
  type: "file" | "dir";
  /** The service adds fields such as `size`; they pass through unused. */
  [field: string]: unknown;
}

/** Whether a value from outside is a usable entry (the service's list is trusted no further). */
export function isFileEntry(value: unknown): value is FileEntry {
  if (value === null || typeof value !== "object") return false;
  const entry = value as { path?: unknown; type?: unknown };
  return typeof entry.path === "string" && (entry.type === "file" || entry.type === "dir");
}

/**
 * The scripted agent's inline edit (Ctrl+K in the editor). It stands in for a model, so it must be
 * predictable: the instruction is matched against a few verbs, in this order, and the first that
 * matches decides the rewrite of the selected code.
 *
 * - "rename A to B" / "переименуй A в B": A becomes B wherever it is a whole word;
 * - "uncomment" / "раскомментируй": the line comment marker is taken off each line;
 * - "comment" / "закомментируй": each non-blank line gets the file's line comment marker;
 * - "sort" / "сортируй": the lines are sorted;
 * - "upper" / "верхний регистр" and "lower" / "нижний регистр": the letters change case;
 * - "trim" / "format" / "формат": trailing blanks go, tabs become four spaces;
 * - anything else: the code stays and a comment line with the instruction is put above it.
 */

export const INLINE_EDIT_MODEL = "quorix-coder-s";

const HASH_COMMENT = new Set(["py", "sh", "bash", "rb", "yml", "yaml", "toml", "r", "pl", "ps1", "dockerfile", "makefile", "conf", "cfg", "ini", "env"]);
const DASH_COMMENT = new Set(["sql", "lua", "hs"]);

/** The line comment marker for a file name, by its extension. */
export function commentMarker(filePath: string): string {
  const name = filePath.split("/").pop() ?? "";
  const ext = (name.includes(".") ? name.slice(name.lastIndexOf(".") + 1) : name).toLowerCase();
  if (HASH_COMMENT.has(ext)) return "#";
  if (DASH_COMMENT.has(ext)) return "--";
  if (ext === "html" || ext === "htm" || ext === "xml" || ext === "md" || ext === "vue" || ext === "svelte") return "<!--";
  return "//";
}

function commentLine(line: string, marker: string): string {
  if (line.trim() === "") return line;
  const indent = /^\s*/.exec(line)![0];
  return marker === "<!--" ? `${indent}<!-- ${line.slice(indent.length)} -->` : `${indent}${marker} ${line.slice(indent.length)}`;
}

function uncommentLine(line: string, marker: string): string {
  const indent = /^\s*/.exec(line)![0];
  const rest = line.slice(indent.length);
  if (marker === "<!--") {
    const match = /^<!--\s?(.*?)\s?-->$/.exec(rest);
    return match ? indent + match[1] : line;
  }
  if (!rest.startsWith(marker)) return line;
  return indent + rest.slice(marker.length).replace(/^ /, "");
}

function escapeRegExp(text: string): string {
  return text.replace(/[.*+?^${}()|[\]\\]/g, "\\$&");
}

export function inlineEdit(filePath: string, code: string, instruction: string): { code: string; model: string } {
  const text = instruction.trim();
  const lower = text.toLowerCase();
  const marker = commentMarker(filePath);
  const eol = code.includes("\r\n") ? "\r\n" : "\n";
  const lines = code.split(/\r?\n/);
  const join = (out: string[]): { code: string; model: string } => ({ code: out.join(eol), model: INLINE_EDIT_MODEL });

  const rename = /(?:rename|переименуй)\s+([\p{L}_$][\p{L}\p{N}_$]*)\s+(?:to|в)\s+([\p{L}_$][\p{L}\p{N}_$]*)/iu.exec(text);
  if (rename) {
    const [, from, to] = rename;
    const pattern = new RegExp(`(?<![\\p{L}\\p{N}_$])${escapeRegExp(from!)}(?![\\p{L}\\p{N}_$])`, "gu");
    return { code: code.replace(pattern, to!), model: INLINE_EDIT_MODEL };
  }
  if (/uncomment|раскомментир/.test(lower)) return join(lines.map((line) => uncommentLine(line, marker)));
  if (/comment|закомментир|комментир/.test(lower)) return join(lines.map((line) => commentLine(line, marker)));
  if (/\bsort|сортир/.test(lower)) return join([...lines].sort((a, b) => (a < b ? -1 : a > b ? 1 : 0)));
  if (/upper\s*case|uppercase|\bupper\b|верхн/.test(lower)) return { code: code.toUpperCase(), model: INLINE_EDIT_MODEL };
  if (/lower\s*case|lowercase|\blower\b|нижн/.test(lower)) return { code: code.toLowerCase(), model: INLINE_EDIT_MODEL };
  if (/\btrim\b|format|формат/.test(lower)) return join(lines.map((line) => line.replace(/\t/g, "    ").replace(/\s+$/, "")));
  const indent = /^\s*/.exec(lines.find((line) => line.trim() !== "") ?? "")![0];
  const note = commentLine(`${indent}AI: ${text.replace(/\s+/g, " ")}`, marker);
  return join([note, ...lines]);
}

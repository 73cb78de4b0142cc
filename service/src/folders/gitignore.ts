/**
 * The patterns of .gitignore files, so the editor's tree, quick open and search leave out what the
 * project itself says is not its own. The rules follow git's: "#" comments and blank lines are
 * skipped, "!" takes a path back in, a trailing "/" matches folders only, a pattern with a "/"
 * before its end is anchored to its file's folder, "*" and "?" stay within one name, "**" crosses
 * folders and "[...]" is a set. Inside an ignored folder everything is ignored, as git never looks
 * there. The local agent keeps the same rules in Python.
 */

/** A .gitignore is read only this far: a huge one must not slow every listing. */
export const MAX_IGNORE_BYTES = 256 << 10;

interface Rule {
  regex: RegExp;
  negated: boolean;
  foldersOnly: boolean;
}

const escapeChar = (c: string) => c.replace(/[\\^$.*+?()[\]{}|/-]/g, "\\$&");

function translate(pattern: string): string {
  let out = "";
  for (let i = 0; i < pattern.length; ) {
    const c = pattern[i]!;
    if (c === "*") {
      if (pattern.startsWith("**", i)) {
        const before = i === 0 || pattern[i - 1] === "/";
        const after = i + 2 === pattern.length || pattern[i + 2] === "/";
        if (before && after) {
          if (i + 2 === pattern.length) {
            out += ".*";
            i += 2;
          } else {
            out += "(?:.*/)?";
            i += 3;
          }
          continue;
        }
      }
      out += "[^/]*";
    } else if (c === "?") {
      out += "[^/]";
    } else if (c === "[") {
      const negated = pattern[i + 1] === "!" || pattern[i + 1] === "^";
      const end = pattern.indexOf("]", i + (negated ? 3 : 2));
      if (end < 0) {
        out += "\\[";
      } else {
        const body = pattern.slice(i + (negated ? 2 : 1), end).replace(/\\/g, "\\\\");
        out += "[" + (negated ? "^" : "") + body + "]";
        i = end + 1;
        continue;
      }
    } else if (c === "\\" && i + 1 < pattern.length) {
      out += escapeChar(pattern[i + 1]!);
      i += 2;
      continue;
    } else {
      out += escapeChar(c);
    }
    i++;
  }
  return out;
}

/** The rules of one .gitignore file's text. */
export function parseIgnore(text: string): Rule[] {
  const rules: Rule[] = [];
  for (const raw of text.split("\n")) {
    let line = raw.replace(/\r$/, "");
    while (line.endsWith(" ") && !line.endsWith("\\ ")) line = line.slice(0, -1);
    if (line === "" || line.startsWith("#")) continue;
    const negated = line.startsWith("!");
    if (negated) line = line.slice(1);
    else if (line.startsWith("\\!") || line.startsWith("\\#")) line = line.slice(1);
    const foldersOnly = line.endsWith("/");
    line = line.replace(/\/+$/, "");
    if (line === "") continue;
    const anchored = line.includes("/");
    line = line.replace(/^\/+/, "");
    let body = translate(line);
    if (!anchored) body = "(?:.*/)?" + body;
    try {
      rules.push({ regex: new RegExp("^" + body + "$", "s"), negated, foldersOnly });
    } catch {
      // A pattern git takes but this engine cannot: it simply hides nothing.
    }
  }
  return rules;
}

/** The rules in force in one folder: every .gitignore from the root down, and whether the folder itself is ignored. */
export class IgnoreRules {
  constructor(
    private readonly layers: readonly { base: string; rules: Rule[] }[] = [],
    readonly ignored = false,
  ) {}

  /** The rules inside the sub-folder `folderRel` whose .gitignore holds `text` (null: none). */
  child(folderRel: string, text: string | null, ignored: boolean): IgnoreRules {
    const layers = text ? [...this.layers, { base: folderRel, rules: parseIgnore(text) }] : this.layers;
    return new IgnoreRules(layers, this.ignored || ignored);
  }

  /** Whether the entry at `rel` (relative to the root) is ignored. */
  matches(rel: string, isDir: boolean): boolean {
    if (this.ignored) return true;
    let verdict = false;
    for (const { base, rules } of this.layers) {
      let sub = rel;
      if (base !== "") {
        if (!rel.startsWith(base + "/")) continue;
        sub = rel.slice(base.length + 1);
      }
      for (const rule of rules) {
        if (rule.foldersOnly && !isDir) continue;
        if (rule.regex.test(sub)) verdict = !rule.negated;
      }
    }
    return verdict;
  }
}

/**
 * Markdown written by the agents, read as plain text for places that show one line of it (the
 * map's live feed, the timeline's step notes). The marks are dropped and their words kept; the
 * result is only ever drawn as text, never as markup, so nothing here has to make it safe.
 */

/** One line of readable text from a markdown fragment: marks removed, blanks and line breaks collapsed. */
export function markdownToPlain(markdown: string): string {
  const lines = markdown.split(/\r?\n/).flatMap((line) => {
    // A code fence line says only where code starts or ends.
    if (/^\s*(`{3,}|~{3,})/.test(line)) return [];
    return [
      line
        .replace(/^\s{0,3}#{1,6}\s+/, "")
        .replace(/\s+#+\s*$/, "")
        .replace(/^\s*(>\s?)+/, "")
        .replace(/^\s*([-*+]|\d{1,9}[.)])\s+(\[[ xX]\]\s+)?/, "")
        .replace(/^\s*([-*_]\s*){3,}$/, ""),
    ];
  });
  // Code spans and escaped marks are set aside first, so the emphasis rules below never touch
  // what they hold; they come back as plain text at the end.
  const kept: string[] = [];
  const keep = (text: string) => "\u0000" + (kept.push(text) - 1) + "\u0000";
  return lines
    .join(" ")
    // The input's own NUL characters would be read as set-aside marks; they mean nothing in text.
    .replace(/\u0000/g, "")
    .replace(/\\([\\`*_{}[\]()#+\-.!>~|])/g, (_all, mark: string) => keep(mark))
    .replace(/(`+)(?!`)([\s\S]*?[^`])\1(?!`)/g, (_all, _fence: string, code: string) => keep(code.trim()))
    .replace(/`+/g, "")
    .replace(/!\[([^\]]*)\]\([^)]*\)/g, "$1")
    .replace(/\[([^\]]+)\]\([^)]*\)/g, "$1")
    .replace(/<((?:https?|mailto):[^>\s]+)>/g, "$1")
    .replace(/(\*\*|__)(?=\S)([\s\S]*?\S)\1/g, "$2")
    .replace(/~~(?=\S)([\s\S]*?\S)~~/g, "$1")
    // Single emphasis: a star pair anywhere, an underscore pair only at word edges, so that
    // snake_case names and file_names.py keep their underscores.
    .replace(/\*(?=\S)([^*]*?\S)\*/g, "$1")
    .replace(/(^|[^\w])_(?=\S)([^_]*?\S)_(?!\w)/g, "$1$2")
    .replace(/\s+/g, " ")
    .replace(/\u0000(\d+)\u0000/g, (_all, index: string) => kept[Number(index)] ?? "")
    .trim();
}

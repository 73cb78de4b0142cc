/** The file name a code block offers when the user applies it. */

const EXTENSIONS: Readonly<Record<string, string>> = {
  python: "py", py: "py",
  javascript: "js", js: "js",
  typescript: "ts", ts: "ts",
  tsx: "tsx", jsx: "jsx",
  html: "html", htm: "html",
  css: "css", scss: "scss", json: "json",
  markdown: "md", md: "md",
  bash: "sh", shell: "sh", sh: "sh",
  sql: "sql", go: "go",
  rust: "rs", rs: "rs",
  java: "java",
  yaml: "yml", yml: "yml",
  toml: "toml", php: "php", c: "c", cpp: "cpp", csharp: "cs",
};

const FILE_NAME = /^[A-Za-z0-9_./-]*\.[A-Za-z0-9]+$/;

/**
 * The first blank-separated word of the fence's meta that looks like a file name (leading "./" or
 * "/" removed, no ".." step), else "snippet." with the language's extension, else "snippet.txt".
 */
export function defaultFileName(language: string, meta: string): string {
  for (const word of meta.split(/\s+/)) {
    // A ".." step would aim the write outside the project; such a word is not offered.
    if (word && FILE_NAME.test(word) && !word.split("/").includes("..")) {
      const name = word.replace(/^\.?\//, "");
      if (name) return name;
    }
  }
  const ext = Object.hasOwn(EXTENSIONS, language.toLowerCase()) ? EXTENSIONS[language.toLowerCase()] : undefined;
  return ext ? "snippet." + ext : "snippet.txt";
}

import { hash32, slugify } from "../util.ts";

/**
 * The scripted agent's plan for one task: a fixed list of actions computed from the task alone
 * (prompt, execution, system, auto-execution), so the same task always does the same things and a
 * runner that restarts can continue at the action it had reached.
 */

export type Lang = "ru" | "en";

export interface ScriptFile {
  path: string;
  content: string;
}

export type Cmd = string[];

export type Action =
  | { type: "start" }
  | { type: "route" }
  | { type: "status"; status: "planning" | "thinking" | "editing" | "running_command"; step?: number; files?: string[]; cmd?: string }
  | { type: "retry"; reason: "truncated" | "empty_response"; problem: "invalid_json" | "empty_response"; attempts: number; partial: string }
  | { type: "llm"; agent: "planner" | "coder" | "reviewer"; tokens: number; step?: number }
  | { type: "plan"; plan: { name: string; detail: string }[] }
  | { type: "patch"; step: number; files: ScriptFile[]; needsApproval: boolean; reason: string }
  /** `reads`: the task's own file the command reads, so it is skipped when that file was not written. */
  | { type: "command"; step: number; cmd: Cmd; verification: boolean; reads?: string }
  /** A step's summary, told from what happened: of the file `file`, or of the checking step. */
  | { type: "summary"; step: number; file?: string }
  /** The report is written from what happened when the task gets there; `long` pads it (buffer tests). */
  | { type: "report"; title: string; long: boolean; reasoning: string; tokens: number }
  | { type: "finish" };

export interface ScriptInput {
  id: string;
  title: string;
  prompt: string;
  execution: "local" | "server";
  executionOs: "windows" | "macos" | "linux" | null;
  autoExec: boolean;
}

export interface Directives {
  fail: boolean;
  retry: boolean;
  empty: boolean;
  slow: boolean;
  approval: boolean;
  long: boolean;
  build: boolean;
  sleep: number | null;
  steps: number | null;
  tokens: number | null;
}

/** Reads the "#word" directives a tester writes into a prompt (see service/README.md). */
export function parseDirectives(prompt: string): Directives {
  const text = prompt.toLowerCase();
  const has = (word: string): boolean => new RegExp(`(^|\\s)#${word}(?=$|[\\s.,;:!?])`).test(text);
  const num = (word: string, min: number, max: number): number | null => {
    const match = new RegExp(`(^|\\s)#${word}=(\\d{1,9})(?=$|[\\s.,;:!?])`).exec(text);
    return match ? Math.max(min, Math.min(max, Number(match[2]))) : null;
  };
  return {
    fail: has("fail"),
    retry: has("retry"),
    empty: has("empty"),
    slow: has("slow"),
    approval: has("approval"),
    long: has("long"),
    build: has("build"),
    sleep: num("sleep", 1, 3600),
    steps: num("steps", 1, 6),
    tokens: num("tokens", 1, 10_000_000),
  };
}

export function languageOf(text: string): Lang {
  return /[А-Яа-яЁё]/.test(text) ? "ru" : "en";
}

/** Extension and kind of the code file the prompt asks for. */
function flavour(prompt: string): { ext: string; comment: string } {
  const text = prompt.toLowerCase();
  if (/\b(python|py|fastapi|django|flask)\b|питон/.test(text)) return { ext: "py", comment: "#" };
  if (/\b(typescript|ts)\b/.test(text)) return { ext: "ts", comment: "//" };
  if (/\b(javascript|js|node|react)\b/.test(text)) return { ext: "js", comment: "//" };
  if (/\b(html|landing|page)\b|сайт|страниц/.test(text)) return { ext: "html", comment: "" };
  if (/\b(bash|shell|sh)\b|скрипт/.test(text)) return { ext: "sh", comment: "#" };
  return { ext: "md", comment: "" };
}

function fileContent(ext: string, comment: string, title: string, prompt: string, part: number): string {
  const quoted = prompt.replace(/\r/g, "").split("\n").slice(0, 20);
  switch (ext) {
    case "py":
      return `${quoted.map((line) => `${comment} ${line}`.trimEnd()).join("\n")}\n\n\ndef part_${part}() -> str:\n    return ${JSON.stringify(title)}\n\n\nif __name__ == "__main__":\n    print(part_${part}())\n`;
    case "ts":
    case "js":
      return `${quoted.map((line) => `${comment} ${line}`.trimEnd()).join("\n")}\n\nexport function part${part}()${ext === "ts" ? ": string" : ""} {\n  return ${JSON.stringify(title)};\n}\n\nconsole.log(part${part}());\n`;
    case "sh":
      return `#!/bin/sh\n${quoted.map((line) => `# ${line}`.trimEnd()).join("\n")}\nset -eu\necho ${JSON.stringify(title)}\n`;
    case "html": {
      const escaped = title.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;");
      return `<!doctype html>\n<html lang="en">\n  <head>\n    <meta charset="utf-8" />\n    <title>${escaped}</title>\n  </head>\n  <body>\n    <h1>${escaped}</h1>\n    <p>Part ${part}</p>\n  </body>\n</html>\n`;
    }
    default:
      return `# ${title}\n\n${quoted.join("\n")}\n\n## Part ${part}\n\n- [x] done by the QUORIX scripted agent\n`;
  }
}

const T = {
  ru: {
    analyse: "Разобрать задачу",
    analyseDetail: "понять требования и выбрать файлы",
    write: (path: string) => `Записать ${path}`,
    writeDetail: "создать или обновить файл",
    verify: "Проверить результат",
    verifyDetail: "выполнить команду проверки",
    reason: (paths: string) => `Изменение файлов: ${paths}`,
    reasoning: "Сверяю результаты шагов с задачей и собираю отчёт.",
  },
  en: {
    analyse: "Analyse the task",
    analyseDetail: "understand the requirements and pick the files",
    write: (path: string) => `Write ${path}`,
    writeDetail: "create or update the file",
    verify: "Verify the result",
    verifyDetail: "run the check command",
    reason: (paths: string) => `File changes: ${paths}`,
    reasoning: "Comparing the steps' results with the task and writing the report.",
  },
};

export function commandText(cmd: Cmd): string {
  return cmd.join(" ");
}

/** Builds the whole script of a task. */
export function buildScript(input: ScriptInput): Action[] {
  const d = parseDirectives(input.prompt);
  // Directives steer the script; they are not part of what the "user" asked for.
  const title = input.title.replace(/(^|\s)#\w+(=\d+)?/g, " ").replace(/\s+/g, " ").trim() || input.title;
  const lang = languageOf(input.prompt);
  const t = T[lang];
  const h = hash32(input.prompt);
  const { ext, comment } = flavour(input.prompt);
  const slug = slugify(title, "task").slice(0, 32).replace(/-+$/g, "") || "task";
  const steps = d.steps ?? 1 + (h % 2);
  const files: ScriptFile[] = [];
  for (let i = 1; i <= steps; i++) {
    const path = i === 1 ? `${slug}.${ext}` : `${slug}-part${i}.${ext}`;
    files.push({ path, content: fileContent(ext, comment, title, input.prompt, i) });
  }
  const windows = input.executionOs === "windows" && input.execution === "local";
  const listCmd: Cmd = windows ? ["cmd", "/c", "dir"] : ["ls", "-la"];
  const verifyTarget = d.fail ? `missing-${(h % 9000) + 1000}.txt` : files[0]!.path;
  const verifyCmd: Cmd = d.fail
    ? (windows ? ["cmd", "/c", "type", verifyTarget] : ["test", "-f", verifyTarget])
    : (windows ? ["cmd", "/c", "type", verifyTarget.replace(/\//g, "\\")] : ["cat", verifyTarget]);
  const tokens = (base: number): number => d.tokens ?? base + (h % 400);
  const needsApproval = !input.autoExec || d.approval;

  const actions: Action[] = [{ type: "start" }, { type: "route" }, { type: "status", status: "planning" }];
  if (d.retry) actions.push({ type: "retry", reason: "truncated", problem: "invalid_json", attempts: 2, partial: lang === "ru" ? "{\"plan\": [\"Разобрать" : "{\"plan\": [\"Analyse" });
  if (d.empty) actions.push({ type: "retry", reason: "empty_response", problem: "empty_response", attempts: 1, partial: "" });
  actions.push({ type: "llm", agent: "planner", tokens: tokens(900) });
  actions.push({
    type: "plan",
    plan: [
      { name: t.analyse, detail: t.analyseDetail },
      ...files.map((file) => ({ name: t.write(file.path), detail: t.writeDetail })),
      { name: t.verify, detail: `${t.verifyDetail}: ${commandText(verifyCmd)}` },
    ],
  });
  files.forEach((file, index) => {
    const step = index + 2;
    actions.push({ type: "status", status: "thinking", step });
    actions.push({ type: "llm", agent: "coder", tokens: tokens(1400), step });
    actions.push({ type: "status", status: "editing", step, files: [file.path] });
    actions.push({ type: "patch", step, files: [file], needsApproval, reason: t.reason(file.path) });
    actions.push({ type: "summary", step, file: file.path });
  });
  const verifyStep = files.length + 2;
  actions.push({ type: "status", status: "running_command", step: verifyStep, cmd: commandText(listCmd) });
  actions.push({ type: "command", step: verifyStep, cmd: listCmd, verification: false });
  // Commands that are not read-only, so a local agent asks the person before it runs them.
  const extraCmds: Cmd[] = [];
  if (d.build && !windows) extraCmds.push(["touch", files[0]!.path + ".built"]);
  if (d.sleep !== null && !windows) extraCmds.push(["sleep", String(d.sleep)]);
  for (const cmd of extraCmds) {
    actions.push({ type: "status", status: "running_command", step: verifyStep, cmd: commandText(cmd) });
    actions.push({ type: "command", step: verifyStep, cmd, verification: false });
  }
  actions.push({ type: "status", status: "running_command", step: verifyStep, cmd: commandText(verifyCmd) });
  // The "#fail" check looks for a file that never exists; the ordinary one reads the first file.
  actions.push({ type: "command", step: verifyStep, cmd: verifyCmd, verification: true, ...(d.fail ? {} : { reads: files[0]!.path }) });
  actions.push({ type: "summary", step: verifyStep });
  actions.push({ type: "report", title, long: d.long, reasoning: t.reasoning, tokens: tokens(700) });
  actions.push({ type: "finish" });
  return actions;
}

/** Pace multiplier of a prompt ("#slow" makes everything four times slower). */
export function paceOf(prompt: string): number {
  return parseDirectives(prompt).slow ? 4 : 1;
}

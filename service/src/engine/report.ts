import type { CommandOutcome, FileOutcome, OutcomeRecords, TaskEnd } from "./outcomes.ts";
import { taskEnd } from "./outcomes.ts";
import type { Lang } from "./script.ts";

/**
 * The scripted agent's words about what happened: step summaries, the report, and the error a
 * failed task ends with, in the task's language. Everything here is read from the outcome
 * records, never from the plan.
 */

/** One line of a text from outside (a local agent's error), short enough for a list item. */
function oneLine(text: string): string {
  const line = text.trim().split("\n")[0]!.trim();
  return line.length > 200 ? `${line.slice(0, 200)}…` : line;
}

/** Command texts sit in code spans; a backtick inside one would end it early. */
function code(text: string): string {
  return `\`${text.replace(/`/g, "'")}\``;
}

const TEXTS = {
  ru: {
    fileWritten: (path: string) => `Файл ${code(path)} подготовлен.`,
    fileRejected: "Изменения этого шага отклонены — файл не записан.",
    fileFailed: (path: string, error: string) => `Файл ${code(path)} не записан: ${error}.`,
    fileCancelled: (path: string) => `Вы остановили запись — файл ${code(path)} не записан.`,
    checkDone: "Проверка выполнена: файлы на месте.",
    checkDoneSome: (paths: string[]) => `Проверка выполнена: на месте ${paths.map(code).join(", ")}.`,
    checkRefused: (cmd: string) => `Команда ${code(cmd)} не выполнена: вы не разрешили её запуск. Остальные команды шага пропущены.`,
    checkSkipped: (cmd: string, path: string) => `Проверка ${code(cmd)} пропущена: файл ${code(path)} не записан.`,
    checkCancelled: "Вы остановили проверку — её результат неизвестен.",
    checkIncomplete: "Проверка выполнена, но не все команды шага прошли успешно.",
    headDone: "Готово",
    headPartial: "Выполнено частично",
    headFailed: "Не завершено",
    written: "Записаны файлы:",
    nothingWritten: "Ни один файл не записан.",
    notWritten: "Не записаны:",
    rejected: "вы отклонили изменение",
    stopped: "вы остановили запись",
    writeError: (error: string) => `ошибка записи: ${error}`,
    commands: "Команды:",
    check: "проверка",
    exit: (code: number) => `код выхода ${code}`,
    refused: "не выполнена: вы не разрешили её запуск",
    cancelled: "остановлена вами",
    failed: (error: string) => `не выполнена: ${error}`,
    skippedAfterRefusal: "пропущена после отказа от команды выше",
    skippedNoFile: (path: string) => `пропущена, файл ${code(path)} не записан`,
    nextDone: "Следующий шаг: просмотрите файлы в редакторе и запустите проект.",
    nextPartial: "Следующий шаг: просмотрите записанные файлы и то, что осталось несделанным.",
    nextRefused: "Чтобы довести задачу до конца, запустите её снова и разрешите команду или выполните её сами.",
    nextWriteFailed: "Проверьте, что в папку проекта можно писать, и запустите задачу снова.",
    nextRejected: "Файлы не изменены. Опишите, что поправить, и запустите задачу снова.",
    errorRefused: (cmd: string) => `Команда не выполнена — вы её не разрешили: ${cmd}`,
    errorWriteFailed: (files: { path: string; error: string }[]) =>
      `${files.length === 1 ? "Файл не записан" : "Файлы не записаны"}: ${files.map((file) => `${file.path} (${oneLine(file.error)})`).join(", ")}`,
    errorRejected: "Вы отклонили все изменения — ни один файл не записан",
    whyRefused: "вы не разрешили команду",
    whyWriteFailed: "файл не удалось записать",
    whyRejected: "вы отклонили все изменения",
    longParagraph: "Подробный разбор шага: что изменено, почему и как это проверить. ",
  },
  en: {
    fileWritten: (path: string) => `File ${code(path)} is ready.`,
    fileRejected: "This step's changes were rejected; the file was not written.",
    fileFailed: (path: string, error: string) => `File ${code(path)} was not written: ${error}.`,
    fileCancelled: (path: string) => `You stopped the write; ${code(path)} was not written.`,
    checkDone: "Check done: the files are in place.",
    checkDoneSome: (paths: string[]) => `Check done: ${paths.map(code).join(", ")} in place.`,
    checkRefused: (cmd: string) => `The command ${code(cmd)} did not run: you did not allow it. The rest of the step was skipped.`,
    checkSkipped: (cmd: string, path: string) => `Check ${code(cmd)} skipped: ${code(path)} was not written.`,
    checkCancelled: "You stopped the check, so its result is unknown.",
    checkIncomplete: "Check done, but not every command of the step succeeded.",
    headDone: "Done",
    headPartial: "Partly done",
    headFailed: "Not finished",
    written: "Files written:",
    nothingWritten: "No file was written.",
    notWritten: "Not written:",
    rejected: "you rejected the change",
    stopped: "you stopped the write",
    writeError: (error: string) => `write failed: ${error}`,
    commands: "Commands:",
    check: "check",
    exit: (code: number) => `exit code ${code}`,
    refused: "not run: you did not allow it",
    cancelled: "stopped by you",
    failed: (error: string) => `not run: ${error}`,
    skippedAfterRefusal: "skipped after the command above was refused",
    skippedNoFile: (path: string) => `skipped, ${code(path)} was not written`,
    nextDone: "Next: review the files in the editor and run the project.",
    nextPartial: "Next: review the written files and what was left undone.",
    nextRefused: "To finish the task, run it again and allow the command, or run the command yourself.",
    nextWriteFailed: "Check that the project folder can be written to, and run the task again.",
    nextRejected: "No file was changed. Say what to change and run the task again.",
    errorRefused: (cmd: string) => `Command not run, you did not allow it: ${cmd}`,
    errorWriteFailed: (files: { path: string; error: string }[]) =>
      `${files.length === 1 ? "File not written" : "Files not written"}: ${files.map((file) => `${file.path} (${oneLine(file.error)})`).join(", ")}`,
    errorRejected: "You rejected every change; no file was written",
    whyRefused: "the person did not allow the command",
    whyWriteFailed: "a file could not be written",
    whyRejected: "the person rejected every change",
    longParagraph: "Detailed walk-through of the step: what changed, why, and how to check it. ",
  },
};

/** The summary of a file's step, from what happened to the file. */
export function fileSummary(lang: Lang, path: string, outcome: FileOutcome | undefined): string {
  const t = TEXTS[lang];
  if (outcome?.outcome === "rejected") return t.fileRejected;
  if (outcome?.outcome === "cancelled") return t.fileCancelled(path);
  if (outcome?.outcome === "failed") return t.fileFailed(path, oneLine(outcome.error) || "?");
  return t.fileWritten(path);
}

/** The summary of the checking step, from the commands it ran, refused or skipped. */
export function checkSummary(lang: Lang, records: OutcomeRecords): string {
  const t = TEXTS[lang];
  const commands = records.commands ?? [];
  const refused = commands.find((item) => item.outcome === "refused");
  if (refused) return t.checkRefused(refused.cmd);
  const check = commands.find((item) => item.verification);
  if (check?.outcome === "skipped" && check.file) return t.checkSkipped(check.cmd, check.file);
  if (check?.outcome === "cancelled") return t.checkCancelled;
  if (commands.some((item) => item.outcome !== "ran" || item.exit_code !== 0)) return t.checkIncomplete;
  const files = records.files ?? [];
  const written = files.filter((item) => item.outcome === "written").map((item) => item.path);
  return written.length === files.length ? t.checkDone : t.checkDoneSome(written);
}

function commandLine(lang: Lang, item: CommandOutcome): string {
  const t = TEXTS[lang];
  const name = item.verification ? `${t.check} ${code(item.cmd)}` : code(item.cmd);
  switch (item.outcome) {
    case "ran":
      return `- ${name} — ${t.exit(item.exit_code)}`;
    case "refused":
      return `- ${name} — ${t.refused}`;
    case "cancelled":
      return `- ${name} — ${t.cancelled}`;
    case "failed":
      return `- ${name} — ${t.failed(oneLine(item.error) || "?")}`;
    case "skipped":
      return `- ${name} — ${item.reason === "after_refusal" ? t.skippedAfterRefusal : t.skippedNoFile(item.file ?? "")}`;
  }
}

/** The task's report: written, rejected and failed files, and every command as it went. */
export function composeReport(lang: Lang, title: string, records: OutcomeRecords, options: { long?: boolean } = {}): string {
  const t = TEXTS[lang];
  const end = taskEnd(records);
  const head = end.status === "failed" ? t.headFailed : end.clean ? t.headDone : t.headPartial;
  const files = records.files ?? [];
  const written = files.filter((item) => item.outcome === "written");
  const missing = files.filter((item) => item.outcome !== "written");
  const parts = [`## ${head}: ${title}`];
  parts.push(written.length > 0 ? `${t.written}\n${written.map((item) => `- ${code(item.path)}`).join("\n")}` : t.nothingWritten);
  if (missing.length > 0) {
    parts.push(`${t.notWritten}\n${missing.map((item) => `- ${code(item.path)} — ${item.outcome === "failed" ? t.writeError(oneLine(item.error) || "?") : item.outcome === "cancelled" ? t.stopped : t.rejected}`).join("\n")}`);
  }
  const commands = records.commands ?? [];
  if (commands.length > 0) parts.push(`${t.commands}\n${commands.map((item) => commandLine(lang, item)).join("\n")}`);
  parts.push(nextStep(lang, end));
  if (options.long) parts.push(t.longParagraph.repeat(200).trimEnd());
  return parts.join("\n\n");
}

function nextStep(lang: Lang, end: TaskEnd): string {
  const t = TEXTS[lang];
  if (end.status === "done") return end.clean ? t.nextDone : t.nextPartial;
  if (end.reason === "command_refused") return t.nextRefused;
  if (end.reason === "write_failed") return t.nextWriteFailed;
  return t.nextRejected;
}

/** The error and the diagnosis's reason of a task that ends failed. */
export function failureOf(lang: Lang, end: Exclude<TaskEnd, { status: "done" }>): { error: string; decision_reason: string; command?: string } {
  const t = TEXTS[lang];
  switch (end.reason) {
    case "command_refused":
      return { error: t.errorRefused(end.command), decision_reason: t.whyRefused, command: end.command };
    case "write_failed":
      return { error: t.errorWriteFailed(end.files), decision_reason: t.whyWriteFailed };
    case "changes_rejected":
      return { error: t.errorRejected, decision_reason: t.whyRejected };
  }
}

import type { Approval, TaskEvent } from "@quorix/protocol";
import { afterEach, describe, expect, it } from "vitest";
import { locale } from "../../../lib/i18n/index.ts";
import { approvalMessage, convertEvents, endNoticeText, statusLineOf } from "./events.ts";
import { noticeString } from "./notice-text.ts";

let seq = 0;
const ev = (kind: string, data: Record<string, unknown> = {}): TaskEvent => ({ seq: ++seq, kind, data, ts: "2026-01-01T00:00:00Z" });
const cmd = (cmd: unknown, extra: Record<string, unknown> = {}) => ev("command_result", { cmd, executor: "server", exit_code: 0, stdout: "ok", stderr: "", ...extra });

afterEach(() => {
  locale.value = "ru";
});

describe("convertEvents", () => {
  it("groups three commands, then a summary, then a patch into three messages", () => {
    const out = convertEvents([cmd("ls"), cmd(["cat", "a.py"]), cmd("pwd"), ev("step_summary", { summary: "  Step one done " }), ev("patch_applied", { results: [{ path: "a.py", ok: true }] })]);
    expect(out.map((m) => [m.content, m.toolItems?.map((i) => i.label)])).toEqual([
      ["", ["ls", "cat", "pwd"]],
      ["Step one done", undefined],
      ["", ["write"]],
    ]);
  });

  it("builds a command line: wrapper removed for the local executor, exit, fenced output cut to 800", () => {
    const [message] = convertEvents([
      cmd(["bash", "-lc", "npm test --silent"], { executor: "local", exit_code: 1, stdout: "  ", stderr: "```boom```" + "e".repeat(900) }),
    ]);
    const item = message!.toolItems![0]!;
    expect(item).toMatchObject({ icon: "$", label: "npm", head: "npm test --silent → exit 1", color: "warn" });
    expect(item.body!.startsWith("```\n``boom``")).toBe(true);
    expect(item.body!.length).toBe(8 + 800);
  });

  it.each([
    { name: "server keeps its wrapper", data: { cmd: "sh -c ls", executor: "server" }, head: "sh -c ls → exit 0", label: "sh" },
    { name: "missing exit code", data: { cmd: "ls", exit_code: null }, head: "ls → exit —", label: "ls" },
    { name: "long label and head", data: { cmd: "averyveryverylongprogram " + "x".repeat(100) }, head: ("averyveryverylongprogram " + "x".repeat(100)).slice(0, 90) + " → exit 0", label: "averyveryver" },
  ])("command line: $name", ({ data, head, label }) => {
    const item = convertEvents([cmd(data.cmd, data)])[0]!.toolItems![0]!;
    expect(item.head).toBe(head);
    expect(item.label).toBe(label);
  });

  it("gives nothing for an empty command and a command without output has no body", () => {
    expect(convertEvents([cmd("")])).toEqual([]);
    expect(convertEvents([cmd("true", { stdout: "" })])[0]!.toolItems![0]!.body).toBeUndefined();
  });

  it("lists written files and marks failures", () => {
    const item = convertEvents([ev("patch_applied", { results: [{ path: " a.py ", ok: true }, { path: "b.py", ok: false }, { path: "  ", ok: true }] })])[0]!.toolItems![0]!;
    expect(item).toMatchObject({ icon: "✎", label: "write", head: "a.py, b.py", body: "- `a.py`\n- ✗ `b.py`", color: "warn" });
    expect(convertEvents([ev("patch_applied", { results: [{ path: "a", ok: true }] })])[0]!.toolItems![0]!.color).toBe("accent-purple");
    expect(convertEvents([ev("patch_applied", { results: [] })])).toEqual([]);
  });

  it("numbers plan entries by position, skipping unnamed ones", () => {
    const [plan] = convertEvents([ev("plan_ready", { plan: ["Analyse", { name: " ", detail: "x" }, { name: "Write", detail: " main.py " }] })]);
    expect(plan!.content).toBe("📋 **План работы**\n1. **Analyse**\n3. **Write** — main.py");
    expect(convertEvents([ev("plan_ready", { plan: [{ name: "" }] })])).toEqual([]);
  });

  it.each([
    { data: { problem: "invalid_json" }, want: "⚠️ Модель ответила в неверном формате — пробуем ещё раз" },
    { data: { problem: "invalid_json", attempt: 2 }, want: "⚠️ Модель снова ответила в неверном формате — меняем подход" },
    { data: { problem: "empty_response" }, want: "⚠️ Модель вернула пустой ответ — пробуем ещё раз" },
  ])("problem $data.problem attempt $data.attempt", ({ data, want }) => {
    expect(convertEvents([ev("problem_detected", data)])[0]!.content).toBe(want);
  });

  it("ignores unknown kinds and problems", () => {
    expect(convertEvents([ev("task_started"), ev("problem_detected", { problem: "verification_failed" }), ev("step_summary", { summary: " " })])).toEqual([]);
  });

  it.each([
    { data: { text: " Report ", model: "Coder", duration_ms: 65000 }, lang: "en", want: "Report\n\n---\n🤖 Coder · 1 m 5 s" },
    { data: { text: "Отчёт", model: "", duration_ms: 0 }, lang: "ru", want: "Отчёт" },
    { data: { text: "Отчёт", duration_ms: 3000 }, lang: "ru", want: "Отчёт\n\n---\n🤖 3 с" },
  ] as const)("report footer $want", ({ data, lang, want }) => {
    locale.value = lang;
    expect(convertEvents([ev("task_report", data)])[0]!.content).toBe(want);
  });
});

describe("statusLineOf", () => {
  it.each([
    { events: [], want: "" },
    { events: [ev("step_status", { status: "planning" }), ev("task_started")], want: "Составляем план…" },
    { events: [ev("step_status", { status: "thinking" }), ev("step_status", { status: "unknown" })], want: "Думаем…" },
    { events: [ev("step_status", { status: "editing", files: ["a", "", "b", "c", "d"] })], want: "Правим файлы: a, b, c" },
    { events: [ev("step_status", { status: "editing", files: [] })], want: "Правим файлы: …" },
    { events: [ev("step_status", { status: "running_command", cmd: "x".repeat(80) })], want: "Выполняем: " + "x".repeat(60) },
    { events: [ev("approval_requested"), ev("agent_retry", { reason: "other" })], want: "Ждём вашего решения…" },
    { events: [ev("agent_retry", { reason: "invalid_json_2" })], want: "Ответ модели в неверном формате — повторяем…" },
    { events: [ev("agent_retry", { reason: "truncated" })], want: "Ответ модели оборвался — повторяем…" },
    { events: [ev("agent_retry", { reason: "empty_response" })], want: "Модель вернула пустой ответ — повторяем…" },
    { events: [ev("local_job_created", { type: "write_patch" })], want: "Записываем файлы на ваш компьютер…" },
    { events: [ev("local_job_created", { type: "run_command", cmd: ["bash", "-lc", "ls -la"] })], want: "Выполняем на вашем компьютере: ls -la" },
    { events: [ev("local_job_created", { type: "other" })], want: "" },
  ])("$want", ({ events, want }) => {
    expect(statusLineOf(events)).toBe(want);
  });
});

describe("approvals and endings", () => {
  const approval = (files: unknown[], reason = "write main.py"): Approval => ({
    id: "ap1", task_id: "t", reason, agent: "coder", status: "pending", payload: { files: files as Approval["payload"]["files"] }, created_at: "",
  });

  it("asks with the reason (else the agent) and keeps at most 10 files with a path", () => {
    const files = [null, { path: "" }, { path: "a.py", content: "x", diff: 3 }, ...Array.from({ length: 12 }, (_, i) => ({ path: "f" + i }))];
    const message = approvalMessage(approval(files));
    expect(message.content).toBe("⚠️ Нужно ваше подтверждение: write main.py");
    expect(message.confirmCmd).toBe("approval:ap1");
    expect(message.patch!.map((p) => p.path)).toEqual(["a.py", "f0", "f1", "f2", "f3", "f4", "f5", "f6"]);
    expect(message.patch![0]).toEqual({ path: "a.py", content: "x", diff: "" });
    expect(approvalMessage(approval([], "")).content).toBe("⚠️ Нужно ваше подтверждение: coder");
    expect(approvalMessage(approval([])).patch).toBeUndefined();
  });

  it.each([
    { status: "done", task: {}, want: "✅ Задача выполнена" },
    { status: "cancelled", task: {}, want: "⏹ Задача остановлена" },
    { status: "failed", task: { last_error: "boom", failure_reason: "x" }, want: "❌ Задача завершилась с ошибкой: boom" },
    { status: "failed", task: { last_error: null, failure_reason: "verification_failed" }, want: "❌ Задача завершилась с ошибкой: проверка не прошла" },
    { status: "failed", task: { last_error: null, failure_reason: null }, want: "❌ Задача завершилась с ошибкой: —" },
  ] as const)("$status: $want", ({ status, task, want }) => {
    expect(noticeString(endNoticeText(status, task))).toBe(want);
  });
});

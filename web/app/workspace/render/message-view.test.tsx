import { afterEach, describe, expect, it, vi } from "vitest";
import { cleanup, fireEvent, render, waitFor } from "@testing-library/preact";
import type { ChatMessage } from "../chat/types.ts";
import { MessageView } from "./message-view.tsx";

afterEach(cleanup);

function show(message: ChatMessage, busy = false) {
  const handlers = { onOption: vi.fn(), onApprove: vi.fn(), onReject: vi.fn(), onApplyCode: vi.fn() };
  const view = render(<MessageView message={message} busy={busy} {...handlers} />);
  return { root: view.container, ...handlers };
}

const buttonsOf = (root: Element) => [...root.querySelectorAll("button")];

describe("message forms", () => {
  it("shows a question with two option markers as the question alone and two buttons", () => {
    const { root, onOption } = show({ role: "assistant", content: "Which database?\n[OPTION: SQLite] [OPTION:Postgres]" });
    expect(root.querySelector(".rd-plain")!.textContent).toBe("Which database?");
    const options = [...root.querySelectorAll(".rd-option")];
    expect(options.map((b) => b.textContent)).toEqual(["SQLite", "Postgres"]);
    fireEvent.click(options[1]!);
    expect(onOption).toHaveBeenCalledWith("Postgres");
    // A reply with options has no meta line or copy control under it.
    expect(root.querySelector(".rd-after")).toBeNull();
  });

  it("disables options while busy and ignores them on the streamed message", () => {
    expect(show({ role: "assistant", content: "[OPTION:a]" }, true).root.querySelector<HTMLButtonElement>(".rd-option")!.disabled).toBe(true);
    const streamed = show({ role: "assistant", content: "[OPTION:a]", streaming: true });
    fireEvent.click(streamed.root.querySelector(".rd-option")!);
    expect(streamed.onOption).not.toHaveBeenCalled();
  });

  it("shows a plan as an open card whose head has no asterisks, and the same with a marker as a bubble", () => {
    const plan = show({ role: "assistant", content: "\u{1F4CB} **Plan** for the API\n1. routes\n2. tests" }).root;
    const card = plan.querySelector<HTMLDetailsElement>("details.rd-tool")!;
    expect(card.open).toBe(true);
    expect(card.querySelector(".rd-tool-head")!.textContent).toBe("Plan for the API");
    expect(card.querySelectorAll(".md li")).toHaveLength(2);
    const bubble = show({ role: "assistant", content: "\u{1F4CB} **Plan**\n[OPTION:go]" }).root;
    expect(bubble.querySelector("details.rd-tool")).toBeNull();
    expect(bubble.querySelector(".rd-bubble-assistant")).not.toBeNull();
  });

  it("starts a command card closed", () => {
    const root = show({ role: "assistant", content: "\u2328 npm test\n```\nok\n```" }).root;
    expect(root.querySelector<HTMLDetailsElement>("details.rd-tool")!.open).toBe(false);
  });

  it("shows reasoning collapsed with its token count, before anything else", () => {
    const root = show({ role: "assistant", content: "\u{1F4CB} plan", reasoning: "first\nsecond", reasoning_tokens: 42 }).root;
    const block = root.querySelector<HTMLDetailsElement>("details.rd-reasoning")!;
    expect(block.open).toBe(false);
    expect(block.querySelector("summary")!.textContent).toContain("Рассуждения \u00B7 42\u00a0ток.");
    expect(block.querySelector(".rd-reasoning-text")!.textContent).toBe("first\nsecond");
    expect(root.querySelector(".rd-tool")).toBeNull();
  });

  it("groups tool items under the count and the last head, bodies without apply", () => {
    const root = show({
      role: "assistant",
      content: "",
      toolItems: [
        { icon: "$", label: "bash", head: "ls", color: "accent-cyan" },
        { icon: "\u270E", label: "write", head: "a.ts", body: "```ts\nx\n```", color: "bad;color:red" },
      ],
    }).root;
    const summary = root.querySelector(".rd-tool-group > summary")!;
    expect(summary.textContent).toContain("\u2630 2");
    expect(summary.textContent).toContain("a.ts");
    expect(root.querySelectorAll(".rd-tool-item")).toHaveLength(2);
    // A program keeps its name; a file write is said in the interface language.
    expect([...root.querySelectorAll(".rd-tool-item .rd-tool-kind")].map((kind) => kind.textContent!.trim())).toEqual(["$ bash", "✎ запись"]);
    expect(root.querySelector(".rd-code")).not.toBeNull();
    expect(root.textContent).not.toContain("Применить");
    // A colour name that is not a plain theme name never reaches the style.
    expect(root.innerHTML).not.toContain("color:red");
  });

  it("shows a shell line's short output open, and keeps other lone steps folded", () => {
    const card = (openAtFirst?: boolean) =>
      show({ role: "assistant", content: "", toolItems: [{ icon: "$", label: "ls", head: "ls → exit 0", body: "```\na\n```", color: "accent-cyan", ...(openAtFirst ? { openAtFirst } : {}) }] }).root;
    expect((card(true).querySelector(".rd-tool-group") as HTMLDetailsElement).open).toBe(true);
    expect((card().querySelector(".rd-tool-group") as HTMLDetailsElement).open).toBe(false);
  });

  it("keeps a failed decision's buttons with its error, and disables them only while it is sent", () => {
    const ask = (decision?: { sending: boolean; error?: string }) =>
      show({ role: "assistant", content: "⚠️ ok?", confirmCmd: "approval:a1", ...(decision ? { decision } : {}) }).root;
    const failed = ask({ sending: false, error: "Решение не отправлено: HTTP 502" });
    expect(failed.querySelector(".rd-decision-error")!.textContent).toBe("Решение не отправлено: HTTP 502");
    expect((failed.querySelector(".rd-decision-approve") as HTMLButtonElement).disabled).toBe(false);
    expect((ask({ sending: true }).querySelector(".rd-decision-approve") as HTMLButtonElement).disabled).toBe(true);
  });

  it("approves with Ctrl+Enter and rejects with Escape while focus is in the decision, and vibrates once", async () => {
    const vibrate = vi.fn();
    Object.defineProperty(navigator, "vibrate", { value: vibrate, configurable: true });
    const message: ChatMessage = {
      role: "assistant",
      content: "Run `rm -rf build`?",
      confirmCmd: "rm -rf build",
      patch: [{ path: "a.txt", content: "one\ntwo\nthree", diff: "" }],
    };
    const { root, onApprove, onReject } = show(message);
    expect(vibrate).toHaveBeenCalledTimes(1);
    expect(vibrate).toHaveBeenCalledWith([200, 100, 200]);
    const patch = root.querySelector(".rd-patch")!;
    expect(patch.querySelector("summary")!.textContent).toContain("+3");
    expect(patch.querySelector("summary")!.textContent).toContain("новый файл");
    await waitFor(() => expect([...patch.querySelectorAll(".cm-line")].map((l) => l.textContent)).toEqual(["one", "two", "three"]));
    const [approve, reject] = buttonsOf(root.querySelector(".rd-decision")!);
    expect(approve!.title).toContain("Ctrl+Enter");
    expect(reject!.title).toContain("Esc");
    fireEvent.keyDown(approve!, { key: "Enter", ctrlKey: true });
    expect(onApprove).toHaveBeenCalledWith(message);
    fireEvent.keyDown(reject!, { key: "Enter" });
    fireEvent.keyDown(reject!, { key: "Escape" });
    expect(onReject).toHaveBeenCalledTimes(1);
    expect(onApprove).toHaveBeenCalledTimes(1);
  });

  it("ignores the decision keys and buttons while busy", () => {
    const { root, onApprove } = show({ role: "assistant", content: "ok?", confirmCmd: "ls" }, true);
    const approve = root.querySelector<HTMLButtonElement>(".rd-decision-approve")!;
    expect(approve.disabled).toBe(true);
    fireEvent.keyDown(approve, { key: "Enter", ctrlKey: true });
    expect(onApprove).not.toHaveBeenCalled();
  });

  it("writes the meta line and a copy control under a long plain reply", () => {
    const root = show({
      role: "assistant",
      content: "x".repeat(80),
      meta: { model: "vendor/model-1", name: "Model One", tokens: 1500, cost_minor: 1234, fallback_name: "Backup" },
    }).root;
    const meta = root.querySelector(".rd-meta")!;
    expect(meta.textContent).toBe("\u25C6Model One \u00B7 1,5K токенов \u00B7 12 ₽\u21A9 Backup");
    expect(meta.querySelector(".rd-meta-name")!.getAttribute("title")).toBe("vendor/model-1");
    expect(root.querySelector(".rd-copy-icon")!.getAttribute("aria-label")).toBe("Скопировать сообщение");
    const short = show({ role: "assistant", content: "x".repeat(79) }).root;
    expect(short.querySelector(".rd-copy")).toBeNull();
  });

  it("marks a queued user message and collapses its long typed text", () => {
    const text = Array.from({ length: 13 }, (_, i) => "row " + i).join("\n");
    const root = show({ role: "user", content: text, queued: true }).root;
    expect(root.querySelector(".rd-queued")).not.toBeNull();
    expect(root.querySelector(".rd-queued-line")!.textContent).toContain("В очереди");
    const piece = root.querySelector(".rd-text-piece")!;
    expect(piece.textContent!.endsWith("row 7 \u2026")).toBe(true);
    fireEvent.click(root.querySelector(".rd-link-btn")!);
    expect(piece.textContent!.endsWith("row 12")).toBe(true);
    expect(root.querySelector(".rd-link-btn")!.textContent).toBe("Свернуть");
  });

  it("shows a pasted block with its line count and size", () => {
    const pasted = Array.from({ length: 13 }, () => "abc").join("\n");
    const root = show({ role: "user", content: "see:\n```pasted\n" + pasted + "\n```" }).root;
    expect(root.querySelector(".rd-pasted summary")!.textContent).toContain("13\u00a0строк \u00B7 51\u00a0Б");
    expect(root.querySelector(".rd-link-btn")).toBeNull();
  });

  it.each([
    { content: "\u2705 Задача выполнена", icon: true },
    { content: "\u{1F680}\uFE0F Задача запущена", icon: true },
    { content: "\u2713 Готово", icon: false },
    { content: "Итог: \u2705", icon: false },
  ])("draws the leading status symbol of '$content' as an icon when it is an emoji, keeping the text whole", ({ content, icon }) => {
    const plain = show({ role: "system", content }).root.querySelector(".rd-plain")!;
    expect(!!plain.querySelector("svg")).toBe(icon);
    expect(plain.textContent).toBe(content);
    const reply = show({ role: "assistant", content }).root.querySelector(".rd-bubble-content")!;
    expect(!!reply.querySelector(".rd-status-icon svg")).toBe(icon);
    expect(reply.textContent).toBe(content);
  });
});

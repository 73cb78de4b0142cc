import { afterEach, describe, expect, it, vi } from "vitest";
import { cleanup, fireEvent, render, waitFor } from "@testing-library/preact";
import type { ChatMessage } from "../chat/types.ts";
import { MessageList } from "./message-list.tsx";
import { FIRST_GUESS_ENTRIES } from "./history-window.ts";
import type { MessageListProps } from "./message-list-props.ts";

afterEach(cleanup);

const noop = { busy: false, onOption: () => {}, onApprove: () => {}, onReject: () => {}, onApplyCode: () => {} };

describe("message list", () => {
  it("greets in an empty chat", () => {
    const root = render(<MessageList messages={[]} {...noop} />).container;
    expect(root.querySelector(".rd-greeting")!.textContent!.length).toBeGreaterThan(10);
  });

  it("draws the streamed message last, with its cursor", () => {
    const messages: ChatMessage[] = [
      { role: "user", content: "hi" },
      { role: "assistant", content: "partial", streaming: true },
    ];
    const root = render(<MessageList messages={messages} {...noop} />).container;
    const order = [...root.querySelectorAll(".rd-bubble-user, .rd-bubble-assistant")].map((el) => el.className);
    expect(order).toEqual(["rd-bubble rd-bubble-user", "rd-bubble rd-bubble-assistant"]);
    expect(root.querySelector(".md-cursor")).not.toBeNull();
  });

  it("calls the handlers of the latest draw, and hands back the message itself", () => {
    const decision: ChatMessage = { role: "assistant", content: "Run?", confirmCmd: "ls" };
    const question: ChatMessage = { role: "assistant", content: "Pick [OPTION:a]" };
    const first = { ...noop, onOption: vi.fn(), onApprove: vi.fn() };
    const second = { ...noop, onOption: vi.fn(), onApprove: vi.fn() };
    const props = (handlers: Partial<MessageListProps>) => ({ messages: [question, decision], ...noop, ...handlers });
    const view = render(<MessageList {...props(first)} />);
    view.rerender(<MessageList {...props(second)} />);
    fireEvent.click(view.container.querySelector(".rd-option")!);
    fireEvent.click(view.container.querySelector(".rd-decision-approve")!);
    expect(first.onOption).not.toHaveBeenCalled();
    expect(second.onOption).toHaveBeenCalledWith("a");
    expect(second.onApprove.mock.calls[0]![0]).toBe(decision);
  });

  it("redraws an entry when the busy flag changes", () => {
    const messages: ChatMessage[] = [{ role: "assistant", content: "Pick [OPTION:a]" }];
    const view = render(<MessageList messages={messages} {...noop} busy={false} />);
    view.rerender(<MessageList messages={messages} {...noop} busy={true} />);
    expect(view.container.querySelector<HTMLButtonElement>(".rd-option")!.disabled).toBe(true);
  });

  it("draws a long history from its end first, then the older entries, in order", async () => {
    const history: ChatMessage[] = Array.from({ length: 150 }, (_, i) => ({ role: "system", content: "entry " + i }));
    const root = render(<MessageList messages={history} {...noop} />).container;
    const texts = () => [...root.querySelectorAll(".rd-plain")].map((el) => el.textContent);
    expect(texts()).toHaveLength(FIRST_GUESS_ENTRIES);
    expect(texts()[0]).toBe("entry " + (150 - FIRST_GUESS_ENTRIES));
    // The idle pieces size themselves by what drawing costs, so a busy machine draws in more of
    // them: wait for the whole list however many that takes, not for the one-second default.
    await waitFor(() => expect(texts()).toHaveLength(150), { timeout: 30000 });
    expect(texts()).toEqual(history.map((m) => m.content));
  });

  it("keeps every entry of a shown list when old ones are trimmed and new ones arrive", () => {
    const history: ChatMessage[] = Array.from({ length: 10 }, (_, i) => ({ role: "system", content: "entry " + i }));
    const view = render(<MessageList messages={history} {...noop} />);
    const trimmed = [...history.slice(5), ...Array.from({ length: 60 }, (_, i) => ({ role: "system" as const, content: "new " + i }))];
    view.rerender(<MessageList messages={trimmed} {...noop} />);
    expect(view.container.querySelectorAll(".rd-plain")).toHaveLength(65);
  });
});

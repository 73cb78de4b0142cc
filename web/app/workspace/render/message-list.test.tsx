import { afterEach, describe, expect, it, vi } from "vitest";
import { cleanup, fireEvent, render } from "@testing-library/preact";
import type { ChatMessage } from "../chat/types.ts";
import { MessageList } from "./message-list.tsx";
import type { MessageListProps } from "./message-list-props.ts";

afterEach(cleanup);

const noop = { busy: false, onOption: () => {}, onApprove: () => {}, onReject: () => {}, onApplyCode: () => {} };

describe("message list", () => {
  it("greets in an empty chat", () => {
    const root = render(<MessageList messages={[]} {...noop} />).container;
    expect(root.querySelector(".rd-greeting")!.textContent!.length).toBeGreaterThan(10);
  });

  it("draws the streamed message after the footer", () => {
    const messages: ChatMessage[] = [
      { role: "user", content: "hi" },
      { role: "assistant", content: "partial", streaming: true },
    ];
    const root = render(<MessageList messages={messages} {...noop} footer={<div class="diag">diagnosis</div>} />).container;
    const order = [...root.querySelectorAll(".rd-bubble-user, .diag, .rd-bubble-assistant")].map((el) => el.className);
    expect(order).toEqual(["rd-bubble rd-bubble-user", "diag", "rd-bubble rd-bubble-assistant"]);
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
});

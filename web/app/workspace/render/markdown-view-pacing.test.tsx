import { afterEach, describe, expect, it, vi } from "vitest";
import { act, cleanup, render } from "@testing-library/preact";
import type { ChatMessage } from "../chat/types.ts";
import { MessageView } from "./message-view.tsx";
import { STREAM_UPDATE_MS } from "./markdown-view.tsx";

afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

const handlers = { busy: false, onOption: () => {}, onApprove: () => {}, onReject: () => {}, onApplyCode: () => {} };

describe("streamed text pacing", () => {
  it("redraws a streaming message at most once per interval and always ends on the latest text", async () => {
    vi.useFakeTimers();
    const streamed = (content: string): ChatMessage => ({ role: "assistant", content, streaming: true });
    const view = render(<MessageView message={streamed("a")} {...handlers} />);
    const shown = () => view.container.querySelector(".md")!.textContent!.replace(" \u258D", "");
    await act(async () => void (await vi.advanceTimersByTimeAsync(STREAM_UPDATE_MS)));

    // Steps arriving every 5 ms: the first goes through, the rest wait for the interval.
    const seen: string[] = [];
    for (let step = 1; step <= 12; step++) {
      view.rerender(<MessageView message={streamed("a" + "b".repeat(step))} {...handlers} />);
      await act(async () => void (await vi.advanceTimersByTimeAsync(5)));
      if (seen[seen.length - 1] !== shown()) seen.push(shown());
    }
    // 60 ms of steps give at most three distinct drawn texts (at 0, 40 and 80 ms of the interval).
    expect(seen.length).toBeLessThanOrEqual(3);
    await act(async () => void (await vi.advanceTimersByTimeAsync(STREAM_UPDATE_MS)));
    expect(shown()).toBe("a" + "b".repeat(12));

    // A finished message shows its text at once.
    view.rerender(<MessageView message={{ role: "assistant", content: "done text" }} {...handlers} />);
    expect(shown()).toBe("done text");
  });
});

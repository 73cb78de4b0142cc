import { afterEach, describe, expect, it, vi } from "vitest";
import { act, cleanup, fireEvent, render, screen } from "@testing-library/preact";
import { createConnectionStore, type ConnectionEnvironment } from "../lib/connection.ts";
import { OfflineBar } from "./offline-bar.tsx";

afterEach(cleanup);

/** A window whose network the test switches off. */
function switchableWindow() {
  const offline: (() => void)[] = [];
  const env: ConnectionEnvironment = {
    navigator: { onLine: true },
    addEventListener: (type, listener) => void (type === "offline" && offline.push(listener)),
    removeEventListener: () => undefined,
  };
  const goOffline = () => {
    env.navigator.onLine = false;
    for (const listener of offline) listener();
  };
  return { env, goOffline };
}

describe("OfflineBar", () => {
  it("appears while the service does not answer, says which side is away, and goes once it answers", async () => {
    const network = switchableWindow();
    const store = createConnectionStore(network.env);
    const probe = vi.fn(() => new Promise<never>(() => undefined));
    render(<OfflineBar connection={store} probe={probe} />);
    expect(screen.queryByRole("status")).toBeNull();

    await act(() => store.noteAnswer(503));
    expect(screen.getByRole("status").textContent).toContain("Сервис не отвечает — переподключаемся…");
    await act(() => network.goOffline());
    expect(screen.getByRole("status").textContent).toContain("Нет сети");

    fireEvent.click(screen.getByRole("button", { name: "Повторить сейчас" }));
    expect(probe).toHaveBeenCalledTimes(1);

    await act(() => store.noteAnswer(200));
    expect(screen.queryByRole("status")).toBeNull();
  });
});

import { afterEach, describe, expect, it } from "vitest";
import { act, cleanup, fireEvent, render, screen } from "@testing-library/preact";
import { ConfirmHost, confirmAction } from "./confirm-action.tsx";

afterEach(cleanup);

/**
 * A signal change redraws outside any `act`, so the dialog's key listener is attached by Preact's
 * after-paint timer; wait past it.
 */
const redraw = () => act(() => new Promise<void>((done) => setTimeout(done, 100)));

/** Asks, waits for the dialog, and hands back the pending answer (wrapped, so awaiting this does not await it). */
async function ask(message: string, options?: Parameters<typeof confirmAction>[1]) {
  const answer = confirmAction(message, options);
  await redraw();
  return { answer };
}

describe("confirmAction", () => {
  it.each([
    ["Enter agrees", () => fireEvent.keyDown(window, { key: "Enter" }), true],
    ["Escape refuses", () => fireEvent.keyDown(window, { key: "Escape" }), false],
    ["the confirm button agrees", () => fireEvent.click(screen.getByRole("button", { name: "Удалить" })), true],
    ["the cancel button refuses", () => fireEvent.click(screen.getByRole("button", { name: "Отмена" })), false],
    ["a click on the backdrop refuses", (dialog: HTMLElement) => fireEvent.click(dialog.parentElement!), false],
  ] as const)("%s", async (_name, act_, expected) => {
    render(<ConfirmHost />);
    const { answer } = await ask("Удалить проект?");
    const dialog = screen.getByRole("alertdialog");
    act_(dialog);
    expect(await answer).toBe(expected);
    await redraw();
    expect(screen.queryByRole("alertdialog")).toBeNull();
  });

  it("answers an open question with false when another is asked", async () => {
    render(<ConfirmHost />);
    const { answer: first } = await ask("Первый?");
    const { answer: second } = await ask("Второй?");
    expect(await first).toBe(false);
    expect(screen.getByRole("alertdialog").textContent).toContain("Второй?");
    fireEvent.click(screen.getByRole("button", { name: "Удалить" }));
    expect(await second).toBe(true);
  });

  it("is red by default and plain with its own label when not dangerous", async () => {
    render(<ConfirmHost />);
    const { answer: dangerous } = await ask("Удалить?");
    expect(screen.getByRole("button", { name: "Удалить" }).className).toContain("btn-danger");
    fireEvent.keyDown(window, { key: "Escape" });
    expect(await dangerous).toBe(false);
    const { answer: plain } = await ask("Оплатить?", { danger: false, confirmLabel: "Оплатить" });
    expect(screen.getByRole("button", { name: "Оплатить" }).className).not.toContain("btn-danger");
    fireEvent.keyDown(window, { key: "Escape" });
    expect(await plain).toBe(false);
  });
});

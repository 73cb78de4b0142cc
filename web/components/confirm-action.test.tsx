import { afterEach, describe, expect, it } from "vitest";
import { act, cleanup, fireEvent, render, screen } from "@testing-library/preact";
import { ConfirmHost, confirmAction } from "./confirm-action.tsx";

afterEach(cleanup);

/** Lets the signal's redraw (queued in a microtask) put the dialog into the document. */
const redraw = () => act(() => Promise.resolve());

/** Asks, waits for the dialog, and hands back the pending answer (wrapped, so awaiting this does not await it). */
async function ask(message: string, options?: Parameters<typeof confirmAction>[1]) {
  const answer = confirmAction(message, options);
  await redraw();
  return { answer };
}

/** A key as the browser sends it: to the focused element, bubbling up to the document. */
const press = (key: string) => fireEvent.keyDown(document.activeElement ?? document.body, { key });

/** Resolves to "pending" unless the answer is already there. */
const settled = (answer: Promise<boolean>) => Promise.race([answer, Promise.resolve("pending" as const)]);

describe("confirmAction", () => {
  it.each([
    ["Enter with the focus on the dialog agrees", () => press("Enter"), true],
    ["Escape refuses", () => press("Escape"), false],
    ["the confirm button agrees", () => fireEvent.click(screen.getByRole("button", { name: "Удалить" })), true],
    ["the cancel button refuses", () => fireEvent.click(screen.getByRole("button", { name: "Отмена" })), false],
    ["a click on the backdrop refuses", (dialog: HTMLElement) => fireEvent.click(dialog.parentElement!), false],
  ] as const)("%s", async (_name, act_, expected) => {
    render(<ConfirmHost />);
    const { answer } = await ask("Удалить проект?");
    const dialog = screen.getByRole("alertdialog");
    expect(document.activeElement).toBe(dialog);
    act_(dialog);
    expect(await answer).toBe(expected);
    await redraw();
    expect(screen.queryByRole("alertdialog")).toBeNull();
  });

  it("leaves Enter on Cancel to Cancel itself, and Enter on confirm to confirm", async () => {
    render(<ConfirmHost />);
    const { answer } = await ask("Оплатить?", { danger: false, confirmLabel: "Оплатить" });
    for (const name of ["Отмена", "Оплатить"]) {
      screen.getByRole("button", { name }).focus();
      press("Enter");
      // The browser turns Enter on a focused button into that button's click; the dialog must not answer first.
      expect(await settled(answer)).toBe("pending");
    }
    screen.getByRole("button", { name: "Отмена" }).focus();
    fireEvent.click(document.activeElement!);
    expect(await answer).toBe(false);
  });

  it("takes Escape pressed the moment the dialog enters the document", async () => {
    render(<ConfirmHost />);
    const seen = new Promise<void>((done) => {
      const watcher = new MutationObserver(() => {
        if (!document.querySelector("[role=alertdialog]")) return;
        watcher.disconnect();
        press("Escape");
        done();
      });
      watcher.observe(document.body, { childList: true, subtree: true });
    });
    const answer = confirmAction("Сразу?");
    await act(() => seen);
    expect(await settled(answer)).toBe(false);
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
    press("Escape");
    expect(await dangerous).toBe(false);
    const { answer: plain } = await ask("Оплатить?", { danger: false, confirmLabel: "Оплатить" });
    expect(screen.getByRole("button", { name: "Оплатить" }).className).not.toContain("btn-danger");
    press("Escape");
    expect(await plain).toBe(false);
  });

  it("is drawn at the end of the body, outside the element it was placed in", async () => {
    const { container } = render(
      <header style="backdrop-filter: blur(4px)">
        <ConfirmHost />
      </header>,
    );
    await ask("Где?");
    const dialog = screen.getByRole("alertdialog");
    expect(container.contains(dialog)).toBe(false);
    expect(dialog.closest(".dialog-backdrop")!.parentElement).toBe(document.body);
    press("Escape");
  });
});

import { afterEach, describe, expect, it, vi } from "vitest";
import { cleanup, fireEvent, render } from "@testing-library/preact";
import { PanelModal } from "./panel-modal.tsx";

afterEach(cleanup);

function open(content = <input aria-label="field" />) {
  const onClose = vi.fn();
  const view = render(
    <div id="opener">
      <PanelModal title="Terminal" open onClose={onClose}>
        {content}
      </PanelModal>
    </div>,
  );
  return { onClose, view };
}

describe("PanelModal", () => {
  it("renders nothing while closed", () => {
    render(<PanelModal title="T" open={false} onClose={() => {}} />);
    expect(document.querySelector(".panel-modal")).toBeNull();
  });

  it("is drawn into the body, outside the element that placed it", () => {
    const { view } = open();
    expect(view.container.querySelector(".panel-modal")).toBeNull();
    expect(document.body.querySelector(":scope > .panel-backdrop .panel-modal")).not.toBeNull();
  });

  it.each([
    ["Escape in an ordinary field", () => document.querySelector<HTMLInputElement>("input")!, 1],
    ["Escape inside a terminal widget", () => document.querySelector<HTMLElement>("[data-terminal] textarea")!, 0],
    ["Escape inside an xterm", () => document.querySelector<HTMLElement>(".xterm textarea")!, 0],
  ])("%s closes it %i time(s)", (_, target, calls) => {
    const { onClose } = open(
      <>
        <input aria-label="field" />
        <div data-terminal>
          <textarea aria-label="term" />
        </div>
        <div class="xterm">
          <textarea aria-label="xterm" />
        </div>
      </>,
    );
    const element = target();
    element.focus();
    fireEvent.keyDown(element, { key: "Escape" });
    expect(onClose).toHaveBeenCalledTimes(calls);
  });

  it("leaves an Escape already taken by a dialog above it", () => {
    const { onClose } = open();
    const event = new KeyboardEvent("keydown", { key: "Escape", bubbles: true, cancelable: true });
    event.preventDefault();
    window.dispatchEvent(event);
    expect(onClose).not.toHaveBeenCalled();
  });

  it("closes on the backdrop and the close button, not on a click inside", () => {
    const { onClose } = open();
    fireEvent.click(document.querySelector(".panel-modal-body")!);
    expect(onClose).not.toHaveBeenCalled();
    fireEvent.click(document.querySelector(".panel-backdrop")!);
    fireEvent.click(document.querySelector(".panel-modal-x")!);
    expect(onClose).toHaveBeenCalledTimes(2);
  });
});

import { afterEach, describe, expect, it, vi } from "vitest";
import { cleanup, fireEvent, render } from "@testing-library/preact";
import { useRef } from "preact/hooks";
import { SIDEBAR_ID, useSidebarDrawer } from "./sidebar-drawer.ts";

afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
});

/** The window's width as the drawer's media query reads it. */
function screenIs(narrow: boolean) {
  vi.stubGlobal("matchMedia", (query: string) => ({ matches: narrow && query.includes("max-width"), media: query }));
}

function Drawer(props: { close: () => void }) {
  const box = useRef<HTMLElement>(null);
  useSidebarDrawer(box, props.close);
  return (
    <aside id={SIDEBAR_ID} ref={box}>
      <button type="button">New chat</button>
      <div role="menu" onKeyDown={(event) => event.key === "Escape" && event.preventDefault()}>
        <button type="button">Rename</button>
      </div>
    </aside>
  );
}

function showDrawer() {
  const close = vi.fn();
  const view = render(
    <>
      <button type="button" aria-controls={SIDEBAR_ID}>
        Toggle
      </button>
      <Drawer close={close} />
      <div role="dialog">
        <button type="button">Close</button>
      </div>
    </>,
  );
  const button = (name: string) => view.getByRole("button", { name });
  return { close, button };
}

describe("the sidebar as a drawer", () => {
  it("on a narrow screen takes the focus, and Escape closes it and gives the focus back to the toggle", () => {
    screenIs(true);
    const { close, button } = showDrawer();
    expect(document.activeElement).toBe(button("New chat"));
    fireEvent.keyDown(button("New chat"), { key: "Escape" });
    expect(close).toHaveBeenCalledTimes(1);
    expect(document.activeElement).toBe(button("Toggle"));
  });

  it.each([
    { name: "an Escape a menu inside took for itself", target: "Rename" },
    { name: "an Escape meant for a dialog over the drawer", target: "Close" },
  ])("leaves the drawer open for $name", ({ target }) => {
    screenIs(true);
    const { close, button } = showDrawer();
    fireEvent.keyDown(button(target), { key: "Escape" });
    expect(close).not.toHaveBeenCalled();
  });

  it("beside the chat in a wide window neither takes the focus nor closes on Escape", () => {
    screenIs(false);
    const { close, button } = showDrawer();
    expect(document.activeElement).not.toBe(button("New chat"));
    fireEvent.keyDown(button("New chat"), { key: "Escape" });
    expect(close).not.toHaveBeenCalled();
  });
});

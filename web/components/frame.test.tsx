import { afterEach, describe, expect, it, vi } from "vitest";
import { act, cleanup, render, screen } from "@testing-library/preact";
import { Frame } from "./frame.tsx";
import { showBareFallback } from "./error-card.tsx";
import { showToast } from "./toast-store.ts";
import { locale } from "../lib/i18n/index.ts";

afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
  localStorage.clear();
});

function Broken(props: { digest?: string }): never {
  const error = new Error("boom") as Error & { digest?: string };
  if (props.digest) error.digest = props.digest;
  throw error;
}

describe("frame", () => {
  it("replaces a page that fails while drawing with the error card and keeps the notifications", () => {
    vi.spyOn(console, "warn").mockImplementation(() => {});
    render(
      <Frame>
        <Broken digest="a1b2c3" />
      </Frame>,
    );
    expect(screen.getByRole("alert").textContent).toContain("Что-то пошло не так");
    expect(screen.getByText("Пожалуйста, перезапустите приложение.")).toBeTruthy();
    expect(screen.getByText("a1b2c3").tagName).toBe("CODE");
    expect(screen.getByRole("button", { name: "Перезагрузить" })).toBeTruthy();
    act(() => void showToast("still here", "info"));
    expect(screen.getByRole("status").textContent).toContain("still here");
  });

  it("shows no digest line when the error has none", () => {
    vi.spyOn(console, "warn").mockImplementation(() => {});
    render(
      <Frame>
        <Broken />
      </Frame>,
    );
    expect(document.querySelector(".error-card-digest")).toBeNull();
  });

  it("applies the stored look and language after the first draw", async () => {
    localStorage.setItem("quorix_theme", "light");
    localStorage.setItem("quorix_locale", "en");
    render(
      <Frame>
        <p>page</p>
      </Frame>,
    );
    await act(async () => {});
    expect(document.documentElement.getAttribute("data-theme")).toBe("light");
    expect(screen.getByRole("region", { name: "Notifications" })).toBeTruthy();
    // Screen readers read the page by the chosen language's rules, and follow a switch.
    expect(document.documentElement.lang).toBe("en");
    act(() => void (locale.value = "ru"));
    expect(document.documentElement.lang).toBe("ru");
  });

  it("the bare fallback replaces the whole body with the heading and a reload button", () => {
    document.body.innerHTML = "<div id='app'><p>half drawn</p></div>";
    showBareFallback(document);
    expect(document.body.textContent).not.toContain("half drawn");
    expect(document.body.textContent).toContain("Что-то пошло не так");
    expect(document.body.getAttribute("style")).toContain("#060a12");
    expect(document.querySelector("button")!.textContent).toBe("Перезагрузить");
  });
});

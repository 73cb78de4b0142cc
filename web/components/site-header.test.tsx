import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { cleanup, fireEvent, render, screen } from "@testing-library/preact";
import { clearToken, getToken, setToken } from "../lib/api.ts";
import { SiteHeader } from "./site-header.tsx";
import { fakeService } from "./fake-service.testing.ts";

beforeEach(() => {
  clearToken();
  vi.spyOn(window.location, "assign").mockImplementation(() => {});
  fakeService({ "GET /limits/me": [{ body: { plan_code: "free", window_hours: 5 } }] });
});
afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
  vi.unstubAllGlobals();
  clearToken();
});

/** Link texts and targets of the narrow-screen menu, in order. */
function menuLinks() {
  return [...document.querySelectorAll(".site-menu a")].map((a) => [a.textContent, a.getAttribute("href")]);
}

const SECTIONS = [
  ["Возможности", "/#features"],
  ["Тарифы", "/#pricing"],
  ["Идеи", "/#ideas"],
  ["Приложение", "/#app"],
];

describe("site header", () => {
  it.each([
    ["signed out", "", [...SECTIONS, ["Войти", "/login"], ["Регистрация", "/register"]]],
    ["signed in", "tok-1", [...SECTIONS, ["Открыть рабочую среду", "/workspace"]]],
  ])("%s: the menu holds the sections and the account links", (_name, token, links) => {
    if (token) setToken(token);
    render(<SiteHeader />);
    const toggle = screen.getByRole("button", { name: "Меню" });
    expect(toggle.getAttribute("aria-expanded")).toBe("false");
    fireEvent.click(toggle);
    expect(toggle.getAttribute("aria-expanded")).toBe("true");
    expect(menuLinks()).toEqual(links);
    // Phones have no room for the switch in the row, so the menu carries it.
    const menu = document.querySelector(".site-menu") as HTMLElement;
    expect(menu.querySelector("[role=group]")?.getAttribute("aria-label")).toBe("Язык интерфейса");
    fireEvent.click(screen.getAllByRole("link", { name: "Тарифы" }).at(-1)!);
    expect(document.querySelector(".site-menu")).toBeNull();
  });

  it("signed in: the workspace is one click away, the logo opens the limits dialog and logging out forgets the session", () => {
    setToken("tok-1");
    render(<SiteHeader />);
    expect(document.querySelector(".site-account a")?.getAttribute("href")).toBe("/workspace");
    expect(document.querySelector(".site-account a .site-workspace-text")?.textContent).toBe("Рабочая среда");
    fireEvent.click(screen.getByTitle("QUORIX"));
    expect(screen.getByRole("dialog", { name: "Лимиты" })).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "Выйти" }));
    expect(getToken()).toBe("");
    expect(window.location.assign).toHaveBeenCalledWith("/");
  });

  it("signed out: the logo leads to sign-in", () => {
    render(<SiteHeader />);
    expect(screen.getByTitle("QUORIX").getAttribute("href")).toBe("/login");
  });

  it("opens the how-agents dialog outside the header with its five steps, closed by Escape", () => {
    render(<SiteHeader />);
    fireEvent.click(screen.getAllByRole("button", { name: "Как работают агенты" })[0]!);
    const dialog = screen.getByRole("dialog", { name: "Как работают агенты QUORIX" });
    expect(dialog.closest("header")).toBeNull();
    expect(dialog.querySelectorAll(".how-agents-step").length).toBe(5);
    fireEvent.keyDown(document.activeElement!, { key: "Escape" });
    expect(screen.queryByRole("dialog")).toBeNull();
  });
});

import { afterEach, describe, expect, it, vi } from "vitest";
import { cleanup, fireEvent, render, screen, waitFor, within } from "@testing-library/preact";
import { fakeService, type FakeReply } from "../../../../components/fake-service.testing.ts";
import { HelpPanel } from "./index.ts";
import { resetHelpState } from "./help-state.ts";
import { readRoadmap } from "./roadmap.ts";

afterEach(() => {
  cleanup();
  resetHelpState();
  delete window.__QUORIX__;
  vi.unstubAllGlobals();
});

function mount(replies: FakeReply[], replayWelcome: (() => void) | null = null) {
  const service = fakeService({ "GET /roadmap": replies });
  const view = render(<HelpPanel onClose={() => undefined} replayWelcome={replayWelcome} />);
  return { service, view };
}

describe("help roadmap", () => {
  it("keeps what is still coming in the answer's order, unknown keys and statuses as they come, and leaves done items out", () => {
    const categories = readRoadmap({
      ui_ux: [],
      mobile: [{ name: "Приложение", desc: "Для телефонов", status: "someday" }],
      ai_agents: [{ name: "Ревьюер", desc: "", status: "done" }, { name: "Тестировщик", desc: "", status: "in_progress" }, "junk"],
      analytics_monetization: [{ name: "Отчёты", desc: "", status: "done" }],
      broken: "not a list",
    });
    expect(categories).toEqual([
      { key: "mobile", items: [{ name: "Приложение", desc: "Для телефонов", status: "someday" }] },
      { key: "ai_agents", items: [{ name: "Тестировщик", desc: "", status: "in_progress" }] },
    ]);
    expect(readRoadmap([{ name: "x" }])).toEqual([]);
    expect(readRoadmap(null)).toEqual([]);
  });

  it("shows an unknown category as written with its item, and keeps the last roadmap when a request fails", async () => {
    const { service, view } = mount([
      { body: { ui_ux: [], mobile: [{ name: "Приложение", desc: "Для телефонов", status: "someday" }] } },
      { status: 500, body: { detail: "down" } },
    ]);
    fireEvent.click(screen.getByRole("tab", { name: "Скоро в Quorix" }));
    await screen.findByText("mobile");
    expect(screen.queryByText("UI/UX")).toBeNull();
    expect(screen.getByText("someday")).toBeTruthy();

    view.unmount();
    render(<HelpPanel onClose={() => undefined} replayWelcome={null} />);
    await waitFor(() => expect(service.requests).toHaveLength(2));
    // The tab chosen before is still chosen, and the failure left the roadmap as it was.
    expect(screen.getByRole("tab", { name: "Скоро в Quorix" }).getAttribute("aria-selected")).toBe("true");
    expect(screen.getByText("Приложение")).toBeTruthy();
  });

  it("says the roadmap is empty when nothing qualifies", async () => {
    const { service } = mount([{ body: { ui_ux: [] } }]);
    fireEvent.click(screen.getByRole("tab", { name: "Скоро в Quorix" }));
    await waitFor(() => expect(service.requests).toHaveLength(1));
    expect(screen.getByText("Roadmap пока пуст")).toBeTruthy();
  });
});

describe("help features", () => {
  it("opens at most one category, and a click on the open one folds it", () => {
    mount([{ body: {} }]);
    const heads = screen.getAllByRole("button", { expanded: false });
    expect(heads.map((head) => head.textContent)).toEqual(["Редактор3", "Поиск1", "Чат3", "Генерация1", "Проекты2", "Аналитика2", "Интерфейс3"]);
    fireEvent.click(heads[0]!);
    expect(screen.getByText("Редактор кода (CodeMirror)")).toBeTruthy();
    expect(screen.getByText("v0.4.0")).toBeTruthy();
    fireEvent.click(heads[2]!);
    expect(screen.queryByText("Редактор кода (CodeMirror)")).toBeNull();
    expect(screen.getByText("Умный авто-скролл")).toBeTruthy();
    fireEvent.click(heads[2]!);
    expect(screen.queryAllByRole("button", { expanded: true })).toHaveLength(0);
  });
});

describe("help footer", () => {
  it.each([
    ["outside the host", undefined, "QUORIX v0.9.36"],
    ["from the host", async () => "1.2.3", "QUORIX v1.2.3"],
    ["when the host fails", async () => Promise.reject(new Error("no")), "QUORIX v0.9.36"],
  ])("shows the version %s", async (_name, appVersion, shown) => {
    if (appVersion) {
      window.__QUORIX__ = {
        invoke: () => Promise.reject(new Error("not in this test")),
        listen: () => () => undefined,
        appVersion,
        checkUpdate: async () => null,
        restart: async () => undefined,
      };
    }
    mount([{ body: {} }]);
    await screen.findByText(shown);
  });

  it("offers the welcome screen again only when the shell gives the action", () => {
    const replay = vi.fn();
    const { view } = mount([{ body: {} }], replay);
    fireEvent.click(within(view.baseElement as HTMLElement).getByRole("button", { name: "Показать экран приветствия снова" }));
    expect(replay).toHaveBeenCalledTimes(1);
    view.unmount();
    mount([{ body: {} }]);
    expect(screen.queryByRole("button", { name: "Показать экран приветствия снова" })).toBeNull();
  });
});

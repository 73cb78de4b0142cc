import { afterEach, describe, expect, it, vi } from "vitest";
import { act, cleanup, fireEvent, render, screen, waitFor } from "@testing-library/preact";
import { fakeService, type FakeReply } from "../../../../components/fake-service.testing.ts";

const clipboard = vi.hoisted(() => ({ copied: [] as string[] }));
vi.mock("../../render/index.ts", () => ({
  copyText: async (text: string) => {
    clipboard.copied.push(text);
    return "ok";
  },
}));

const { SnippetsDialog } = await import("./index.ts");

afterEach(() => {
  cleanup();
  clipboard.copied = [];
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

const SNIPPETS = [
  { id: "s1", name: "Первый", language: "py", content: "print(1)" },
  { id: "s2", name: "Второй", language: "", content: "echo 2" },
];

function mount(mode: "save" | "list", routes: Record<string, FakeReply[]>) {
  const service = fakeService(routes);
  const onClose = vi.fn();
  const onInsert = vi.fn();
  render(<SnippetsDialog mode={mode} text={"x = 1\n".repeat(500)} language="py" onClose={onClose} onInsert={onInsert} />);
  return { service, onClose, onInsert };
}

describe("snippets dialog", () => {
  it("sends the trimmed name with the whole text, and keeps the form after a failed save", async () => {
    const { service } = mount("save", { "POST /snippets": [{ status: 500, body: { detail: "down" } }] });
    const name = screen.getByRole("textbox", { name: "Название сниппета" }) as HTMLInputElement;
    expect(document.activeElement).toBe(name);
    expect(name.maxLength).toBe(64);
    expect(screen.getByLabelText("Текст сниппета").textContent).toHaveLength(2000);
    fireEvent.input(name, { target: { value: "  " } });
    expect((screen.getByRole("button", { name: "Сохранить" }) as HTMLButtonElement).disabled).toBe(true);
    fireEvent.input(name, { target: { value: " Цикл " } });
    fireEvent.click(screen.getByRole("button", { name: "Сохранить" }));
    await screen.findByRole("alert");
    expect(service.requests[0]!.body).toEqual({ name: "Цикл", language: "py", content: "x = 1\n".repeat(500) });
    expect(name.value).toBe(" Цикл ");
  });

  it("says copied for 1.5 s on the last copied snippet only", async () => {
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
    mount("list", { "GET /snippets": [{ body: SNIPPETS }] });
    await vi.waitFor(() => screen.getByText("Первый"));
    const copyButtons = () => screen.getAllByRole("button").filter((button) => /Копировать|Скопировано/.test(button.textContent ?? ""));
    await act(async () => void fireEvent.click(copyButtons()[0]!));
    expect(copyButtons().map((button) => button.textContent)).toEqual(["Скопировано ✓", "Копировать"]);
    await act(async () => void vi.advanceTimersByTime(1000));
    await act(async () => void fireEvent.click(copyButtons()[1]!));
    expect(copyButtons().map((button) => button.textContent)).toEqual(["Копировать", "Скопировано ✓"]);
    // The first copy's timer must not end the second one's label early.
    await act(async () => void vi.advanceTimersByTime(1000));
    expect(copyButtons()[1]!.textContent).toBe("Скопировано ✓");
    await act(async () => void vi.advanceTimersByTime(500));
    expect(copyButtons().map((button) => button.textContent)).toEqual(["Копировать", "Копировать"]);
    expect(clipboard.copied).toEqual(["print(1)", "echo 2"]);
  });

  it("keeps a snippet whose delete failed and drops one whose delete succeeded", async () => {
    const { service } = mount("list", {
      "GET /snippets": [{ body: SNIPPETS }],
      "DELETE /snippets/s1": [{ status: 500, body: { detail: "down" } }],
      "DELETE /snippets/s2": [{ body: { ok: true } }],
    });
    await screen.findByText("Первый");
    const [first, second] = screen.getAllByRole("button", { name: "Удалить сниппет" });
    fireEvent.click(first!);
    fireEvent.click(second!);
    await waitFor(() => expect(screen.queryByText("Второй")).toBeNull());
    expect(screen.getByText("Первый")).toBeTruthy();
    expect(service.calls("DELETE", "/snippets/s1")).toHaveLength(1);
  });

  it("reads a failed list as empty", async () => {
    mount("list", { "GET /snippets": [{ status: 500, body: {} }] });
    await screen.findByText("Нет сниппетов. Выделите код в редакторе и нажмите Ctrl+Shift+S.");
  });
});

import { afterEach, describe, expect, it, vi } from "vitest";
import { cleanup, fireEvent, render, screen, waitFor } from "@testing-library/preact";
import { fakeService, type FakeReply } from "../../../../components/fake-service.testing.ts";
import { GeneratorDialog } from "./index.ts";

afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
});

function open(reply: FakeReply[]) {
  const service = fakeService({ "POST /agents/code_generator": reply });
  const onGeneratorSaved = vi.fn();
  const onClose = vi.fn();
  render(<GeneratorDialog onClose={onClose} onGeneratorSaved={onGeneratorSaved} />);
  const task = screen.getByRole("textbox", { name: "Опишите приложение, которое нужно создать" }) as HTMLTextAreaElement;
  const run = () => screen.getByRole("button", { name: "Сгенерировать" }) as HTMLButtonElement;
  return { service, onGeneratorSaved, onClose, task, run };
}

const FILES = [
  { path: "README.md", content: "" },
  { path: "main.py", content: "print('hi')\n" },
  { path: "app/util.py", content: "x = 1\n" },
];

describe("code generator dialog", () => {
  it("refuses a task of blanks and sends a task with leading blanks as typed", async () => {
    const { service, task, run } = open([{ body: { saved: false, files: [] } }]);
    fireEvent.input(task, { target: { value: "   " } });
    expect(run().disabled).toBe(true);
    fireEvent.submit(task.closest("form")!);
    expect(service.requests).toHaveLength(0);
    fireEvent.input(task, { target: { value: "  shop" } });
    fireEvent.click(run());
    await waitFor(() => expect(service.requests).toHaveLength(1));
    expect(service.requests[0]!.body).toEqual({ task: "  shop", language: "python", framework: "", name: "", save: true });
  });

  it.each([
    ["the first file with content", { saved: true, project_dir: "/workspace/shop", files: FILES }, ["/workspace/shop", { path: "main.py" }]],
    ["no file when every file is empty", { saved: true, project_dir: "/workspace/shop", files: [{ path: "a.txt", content: "" }] }, ["/workspace/shop", null]],
  ])("hands a saved answer to the shell with %s", async (_name, body, handed) => {
    const { onGeneratorSaved, task, run } = open([{ body }]);
    fireEvent.input(task, { target: { value: "shop" } });
    fireEvent.click(run());
    await waitFor(() => expect(onGeneratorSaved).toHaveBeenCalledTimes(1));
    expect(onGeneratorSaved.mock.calls[0]).toEqual(handed);
  });

  it("shows an unsaved answer without handing anything over, and ↺ brings the form back as it was", async () => {
    const body = { saved: false, files: FILES, structure: ["main.py", "app/"], instructions: ["pip install", "python main.py"], app: { name: "Shop" } };
    const { onGeneratorSaved, task, run } = open([{ body }]);
    fireEvent.input(task, { target: { value: "shop" } });
    fireEvent.change(screen.getByRole("combobox"), { target: { value: "go" } });
    fireEvent.input(screen.getByPlaceholderText("Flask, Express…"), { target: { value: "gin" } });
    fireEvent.click(screen.getByRole("switch"));
    fireEvent.click(run());
    await screen.findByText("Инструкции по сборке и запуску");
    expect(onGeneratorSaved).not.toHaveBeenCalled();
    expect(screen.getByText("Shop").tagName).toBe("STRONG");
    expect(screen.getByText("Файлы (3)")).toBeTruthy();
    expect(screen.getAllByRole("listitem").map((item) => item.textContent)).toEqual(["main.py", "app/", "pip install", "python main.py"]);

    fireEvent.click(screen.getByRole("button", { name: "Сгенерировать" }));
    expect((screen.getByRole("textbox", { name: "Опишите приложение, которое нужно создать" }) as HTMLTextAreaElement).value).toBe("shop");
    expect((screen.getByRole("combobox") as HTMLSelectElement).value).toBe("go");
    expect((screen.getByPlaceholderText("Flask, Express…") as HTMLInputElement).value).toBe("gin");
    expect(screen.getByRole("switch").getAttribute("aria-checked")).toBe("false");
  });

  it("says the model returned no files for an answer without any", async () => {
    const { task, run } = open([{ body: { saved: false } }]);
    fireEvent.input(task, { target: { value: "shop" } });
    fireEvent.click(run());
    await screen.findByText("Модель не вернула файлы. Попробуйте уточнить задачу");
  });

  it("keeps the form and its values after a failure, and sends again", async () => {
    const { service, task, run } = open([{ status: 500, body: { detail: "boom" } }, { body: { saved: false, files: FILES } }]);
    fireEvent.input(task, { target: { value: "shop" } });
    fireEvent.click(run());
    await screen.findByRole("alert");
    expect(task.value).toBe("shop");
    fireEvent.click(run());
    await screen.findByText("Файлы (3)");
    expect(service.requests).toHaveLength(2);
    expect(screen.queryByRole("alert")).toBeNull();
  });
});

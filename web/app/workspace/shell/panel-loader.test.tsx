import { afterEach, describe, expect, it } from "vitest";
import { cleanup, fireEvent, render, screen } from "@testing-library/preact";
import { LazyComponent } from "./panel-loader.tsx";

afterEach(cleanup);

const Tool = () => <p>the tool</p>;

describe("lazily loaded panel", () => {
  it("says so when its code fails to arrive, and shows it after a retry", async () => {
    const answers: Array<() => Promise<typeof Tool | null>> = [() => Promise.reject(new TypeError("Failed to fetch dynamically imported module")), () => Promise.resolve(Tool)];
    const load = () => answers.shift()!();
    render(<LazyComponent load={load} title="Инструмент" props={{ onClose: () => {} }} />);
    await screen.findByText("Не удалось загрузить этот инструмент — проверьте связь и попробуйте снова.");
    expect(screen.queryByText("Этот инструмент появится в следующем обновлении.")).toBeNull();
    fireEvent.click(screen.getByRole("button", { name: "Повторить" }));
    await screen.findByText("the tool");
  });

  it("tells a panel that does not exist yet apart from a failure", async () => {
    render(<LazyComponent load={() => Promise.resolve(null)} title="Инструмент" props={{ onClose: () => {} }} />);
    await screen.findByText("Этот инструмент появится в следующем обновлении.");
    expect(screen.queryByRole("button", { name: "Повторить" })).toBeNull();
  });
});

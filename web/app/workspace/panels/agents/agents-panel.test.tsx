import { afterEach, describe, expect, it, vi } from "vitest";
import { cleanup, fireEvent, render, screen, waitFor } from "@testing-library/preact";
import { locale } from "../../../../lib/i18n/index.ts";
import { fakeService, type FakeReply } from "../../../../components/fake-service.testing.ts";
import { AgentsPanel } from "./index.ts";
import { resetAgentCatalogue } from "./agents-catalogue.ts";
import { agentChoice, chooseAgent } from "../../chat/index.ts";

afterEach(() => {
  cleanup();
  resetAgentCatalogue();
  locale.value = "ru";
  vi.unstubAllGlobals();
  chooseAgent(null);
});

const agent = (n: number, tier: string) => ({
  id: "agent-" + n,
  name_ru: "Агент " + n,
  name_en: "Agent " + n,
  desc_ru: "Описание " + n,
  desc_en: "About " + n,
  category: "Testing",
  category_ru: "Тестирование",
  tier,
});

function mount(replies: FakeReply[]) {
  const service = fakeService({ "GET /agents": replies });
  const onAgentPicked = vi.fn();
  const view = render(<AgentsPanel onClose={() => undefined} onAgentPicked={onAgentPicked} />);
  return { service, onAgentPicked, view };
}

describe("agents panel", () => {
  it("shows the first 200 agents with their depth and hands a picked agent's id to the shell", async () => {
    const list = Array.from({ length: 230 }, (_, n) => agent(n, n === 0 ? "deep" : n === 1 ? "fast" : "quick"));
    const { onAgentPicked } = mount([{ body: list }]);
    await waitFor(() => expect(document.querySelector("button.agent-card")).not.toBeNull());
    // Class lookup rather than role queries: resolving roles over 200 cards takes seconds.
    // The first card is the service's own choice of agents.
    const [automatic, ...cards] = [...document.querySelectorAll<HTMLButtonElement>("button.agent-card")];
    expect(automatic!.querySelector(".agent-name")!.textContent).toBe("Автоматически");
    expect(automatic!.getAttribute("aria-pressed")).toBe("true");
    expect(cards).toHaveLength(200);
    expect(cards[0]!.textContent).toBe("Агент 0Описание 0Тестированиеглубокий");
    expect(cards[1]!.textContent).toContain("быстрый");
    expect(cards[2]!.textContent).toContain("быстрый");
    expect(cards[199]!.textContent).toContain("Агент 199");
    fireEvent.click(cards[1]!);
    expect(onAgentPicked).toHaveBeenCalledWith("agent-1");
    expect(agentChoice.value).toEqual({ id: "agent-1", name_ru: "Агент 1", name_en: "Agent 1" });
    expect(JSON.parse(localStorage.getItem("quorix_agent")!).id).toBe("agent-1");
  });

  it("says what a choice changes, marks the chosen agent, and goes back to automatic", async () => {
    chooseAgent({ id: "agent-2", name_ru: "Агент 2", name_en: "Agent 2" });
    mount([{ body: [agent(1, "fast"), agent(2, "deep")] }]);
    await waitFor(() => expect(document.querySelectorAll("button.agent-card")).toHaveLength(3));
    expect(document.querySelector(".agents-note")!.textContent).toContain("Следующая новая задача пойдёт выбранному агенту");
    const pressed = () => [...document.querySelectorAll("button.agent-card[aria-pressed='true'] .agent-name")].map((n) => n.textContent);
    expect(pressed()).toEqual(["Агент 2"]);
    fireEvent.click(document.querySelector("button.agent-card")!);
    expect(agentChoice.value).toBeNull();
    expect(localStorage.getItem("quorix_agent")).toBeNull();
    await waitFor(() => expect(pressed()).toEqual(["Автоматически"]));
  });

  it("writes the names in English for an English interface", async () => {
    locale.value = "en";
    mount([{ body: [agent(7, "deep")] }]);
    const card = (await screen.findByText("Agent 7")).closest("button")!;
    expect(card.textContent).toBe("Agent 7About 7Testingdeep");
  });

  it.each([
    ["a failure", { status: 500, body: { detail: "down" } }],
    ["an answer that is no list", { body: { agents: [] } }],
  ])("keeps %s as an empty list and does not ask again on the next opening", async (_name, reply) => {
    const { service, view } = mount([reply]);
    await waitFor(() => expect(service.requests).toHaveLength(1));
    await screen.findByText("…");
    view.unmount();
    render(<AgentsPanel onClose={() => undefined} onAgentPicked={() => undefined} />);
    await screen.findByText("…");
    expect(service.requests).toHaveLength(1);
  });
});

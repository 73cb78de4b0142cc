/**
 * The chat's commands and modes in Chromium against the reference service, as a person finds
 * them: the "/" list, project search as a named mode, commands that leave no line behind, the
 * undo of a cleared chat, the chosen agent going with the next task, and the diagnosis panel
 * that opens only when asked and never covers Stop, on a wide screen and on a phone.
 */
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import type { Page } from "playwright-core";
import type { TestBrowser } from "./browser.ts";
import { serviceApi, type SiteService, startSiteAndBrowser, stopSiteAndBrowser } from "./account-harness.ts";
import { seriousAxeFindings } from "./axe-check.ts";
import { CHAT_WAIT, countIs, input, messages, statusBar, type } from "./chat-page.ts";

let service: SiteService;
let browser: TestBrowser;
let serial = 0;

before(async () => ({ service, browser } = await startSiteAndBrowser()));
after(() => stopSiteAndBrowser({ service, browser }));

/** A fresh account with one server project holding a small file, signed in on a new page. */
async function openWorkspace(options: { width?: number; height?: number; language?: "ru" | "en" } = {}): Promise<{ page: Page; token: string }> {
  const token = await service.signIn(`commands-${Date.now()}-${++serial}@example.com`);
  await serviceApi(service, token, "POST", "/projects", { name: "Демо" });
  const page = await browser.context.newPage();
  await page.setViewportSize({ width: options.width ?? 1440, height: options.height ?? 900 });
  await page.addInitScript(
    ([tok, language]) => {
      if (sessionStorage.getItem("e2e_seeded")) return;
      sessionStorage.setItem("e2e_seeded", "1");
      localStorage.setItem("quorix_token", tok!);
      localStorage.setItem("quorix_auto_exec", "1");
      localStorage.setItem("quorix_onboarded", "true");
      localStorage.setItem("quorix_locale", language!);
    },
    [token, options.language ?? "ru"],
  );
  await page.goto(service.url + "/workspace/");
  await input(page).waitFor(CHAT_WAIT);
  return { page, token };
}

const rows = (page: Page) => page.locator(".chat-cmd-row");
/** What the chat holds: every entry of the list but the empty chat's greeting and the history gap. */
const entries = (page: Page) => page.locator(".rd-column > :not(.rd-greeting, .rd-history-gap)");

describe("chat commands", () => {
  it("lists the commands on '/', filters them, runs the chosen one, and a bare '/' is never an unknown command", async () => {
    const { page } = await openWorkspace();
    await input(page).fill("/");
    await countIs(rows(page), 11);
    const terminal = rows(page).filter({ hasText: "/terminal" });
    assert.equal(await terminal.locator(".chat-cmd-desc").textContent(), "Открыть терминал");
    assert.equal(await terminal.locator(".chat-cmd-key").textContent(), "Ctrl+`");
    await input(page).press("Enter");
    await countIs(rows(page), 11);
    assert.equal(await input(page).inputValue(), "/");
    await countIs(messages(page, "Неизвестная команда"), 0);
    await input(page).press("ArrowDown");
    await page.locator(".chat-cmd-row-on").waitFor(CHAT_WAIT);
    assert.deepEqual(await seriousAxeFindings(page), []);

    await input(page).pressSequentially("спр");
    await countIs(rows(page), 1);
    await rows(page).first().click();
    await page.getByRole("dialog").first().waitFor(CHAT_WAIT);
    assert.equal(await input(page).inputValue(), "");
    // The command opened its panel and left no line in the chat.
    await countIs(entries(page), 0);
    await page.keyboard.press("Escape");

    await input(page).fill("/");
    await input(page).press("Escape");
    await countIs(rows(page), 0);

    // The palette names the same keys beside the same commands.
    await page.keyboard.press("Control+K");
    const terminalEntry = page.getByRole("option").filter({ hasText: "/terminal" });
    assert.equal(await terminalEntry.locator(".palette-key").textContent(), "Ctrl+`");
    await page.keyboard.press("Escape");
    await page.getByRole("dialog").waitFor({ ...CHAT_WAIT, state: "detached" });
    // The key does what the command does: F1 opens the help.
    await page.keyboard.press("F1");
    await page.getByRole("dialog").first().waitFor(CHAT_WAIT);
    await countIs(entries(page), 0);
    await page.keyboard.press("Escape");
    await page.getByRole("dialog").waitFor({ ...CHAT_WAIT, state: "detached" });
    assert.deepEqual(await seriousAxeFindings(page), []);
    await page.close();
  });

  it("shows project search as a named mode with answers that quote files, and Escape ends it", async () => {
    const { page } = await openWorkspace({ language: "en" });
    await type(page, "/search");
    const chip = page.locator(".chat-mode-chip");
    await chip.waitFor(CHAT_WAIT);
    assert.equal((await chip.textContent())?.trim(), "Project search");
    assert.deepEqual(await seriousAxeFindings(page), []);
    await countIs(entries(page), 0);

    // A task leaves a file in the project for the search to find.
    await chip.getByRole("button").click();
    await chip.waitFor({ ...CHAT_WAIT, state: "detached" });
    await type(page, "Write a python script #steps=1");
    await messages(page, "🚀").first().waitFor(CHAT_WAIT);
    await statusBar(page).waitFor({ ...CHAT_WAIT, state: "detached" });
    await type(page, "/search");
    await type(page, "Where is the script written");
    const answer = page.locator(".rd-message-assistant").last();
    await answer.locator(".rd-code").first().waitFor(CHAT_WAIT);
    await countIs(answer.locator(".rd-code .rd-ok"), 0);
    await countIs(answer.locator(".rd-code-lang", { hasText: "text" }), 0);

    await input(page).press("Escape");
    await chip.waitFor({ ...CHAT_WAIT, state: "detached" });
    assert.equal(await page.evaluate(() => [...Object.keys(localStorage)].filter((k) => k.startsWith("quorix_rag_mode_")).map((k) => localStorage.getItem(k))[0]), "0");
    await page.close();
  });

  it("undoes /clear from its toast, on screen and in the stored history", async () => {
    const { page } = await openWorkspace();
    await type(page, "Как дела?");
    await page.locator(".rd-message-assistant").first().waitFor(CHAT_WAIT);
    const before = await entries(page).count();
    await type(page, "/clear");
    await countIs(entries(page), 0);
    await page.getByRole("button", { name: "Вернуть" }).click();
    await countIs(entries(page), before);
    await page.reload();
    await input(page).waitFor(CHAT_WAIT);
    await countIs(entries(page), before);
    await messages(page, "Как дела?").first().waitFor(CHAT_WAIT);
    await page.close();
  });

  it("sends the next task to the chosen agent and says so in the composer", async () => {
    const { page, token } = await openWorkspace();
    await type(page, "/agents");
    await page.locator(".agents-note").waitFor(CHAT_WAIT);
    await page.locator("button.agent-card", { hasText: "Python-разработчик" }).click();
    const chip = page.locator(".chat-agent-chip");
    await chip.waitFor(CHAT_WAIT);
    assert.equal((await chip.textContent())?.trim(), "Агент: Python-разработчик");
    assert.deepEqual(await seriousAxeFindings(page), []);

    const created = page.waitForRequest((r) => r.url().endsWith("/api/tasks") && r.method() === "POST");
    await type(page, "Напиши скрипт #steps=1");
    assert.equal(((await created).postDataJSON() as Record<string, unknown>).agent, "python-dev");
    const tasks = await serviceApi<Array<{ agent?: string | null }>>(service, token, "GET", "/tasks");
    assert.equal(tasks[0]?.agent, "python-dev");

    await chip.getByRole("button", { name: "Вернуть автоматический выбор агента" }).click();
    await chip.waitFor({ ...CHAT_WAIT, state: "detached" });
    await page.close();
  });
});

describe("diagnosis panel", () => {
  for (const size of [{ width: 1440, height: 900 }, { width: 390, height: 844 }]) {
    it(`opens only when asked, closes with Escape and its button, and leaves Stop free at ${size.width} px`, async () => {
      const { page } = await openWorkspace(size);
      await page.evaluate(() => localStorage.setItem("quorix_auto_exec", "0"));
      await type(page, "Сделай страницу #approval");
      const stop = statusBar(page).locator(".chat-bar-stop");
      await stop.waitFor(CHAT_WAIT);
      const panel = page.locator(".diag-card");

      await statusBar(page).getByRole("button", { name: "Диагностика" }).click();
      await panel.waitFor(CHAT_WAIT);
      // What the person sees at Stop's centre is Stop itself.
      const box = (await stop.boundingBox())!;
      const onTop = await page.evaluate(([x, y]) => document.elementFromPoint(x!, y!)?.closest(".chat-bar-stop") !== null, [box.x + box.width / 2, box.y + box.height / 2]);
      assert.equal(onTop, true);
      const card = (await panel.boundingBox())!;
      assert.ok(card.y + card.height <= box.y, `the panel ends at ${card.y + card.height}, Stop starts at ${box.y}`);
      assert.ok(card.x >= 0 && card.x + card.width <= size.width);

      await page.keyboard.press("Escape");
      await panel.waitFor({ ...CHAT_WAIT, state: "detached" });
      await statusBar(page).getByRole("button", { name: "Диагностика" }).click();
      await panel.waitFor(CHAT_WAIT);
      await panel.getByRole("button", { name: "Закрыть диагностику (Esc)" }).click();
      await panel.waitFor({ ...CHAT_WAIT, state: "detached" });

      // Left open when its task ends, it does not come back with the next one.
      await statusBar(page).getByRole("button", { name: "Диагностика" }).click();
      await panel.waitFor(CHAT_WAIT);
      await stop.click();
      await statusBar(page).waitFor({ ...CHAT_WAIT, state: "detached" });
      await type(page, "Ещё одна страница #approval");
      await stop.waitFor(CHAT_WAIT);
      await page.locator(".rd-decision").first().waitFor(CHAT_WAIT);
      await countIs(panel, 0);
      await page.close();
    });
  }
});

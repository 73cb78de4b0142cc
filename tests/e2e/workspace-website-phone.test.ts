/**
 * The workspace on the website, wide and on a phone, against the reference service: the chat list
 * beside the chat (a drawer at 390 px that the keyboard opens and Escape closes), approvals whose
 * buttons say what they do and that keep their outcome and time after a reload, code drawn as
 * typed (no ligatures), and a phone screen where the limits chip, Stop, the last message and
 * long code each keep their own room.
 */
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import type { Locator, Page } from "playwright-core";
import type { TestBrowser } from "./browser.ts";
import { serviceApi, type SiteService, startSiteAndBrowser, stopSiteAndBrowser } from "./account-harness.ts";
import { seriousAxeFindings } from "./axe-check.ts";

let service: SiteService;
let browser: TestBrowser;
let serial = 0;

const WAIT = { timeout: 30000 };
const WIDE = { width: 1440, height: 900 };
const PHONE = { width: 390, height: 844 };

before(async () => ({ service, browser } = await startSiteAndBrowser()));
after(() => stopSiteAndBrowser({ service, browser }));

interface Account {
  token: string;
  projectId: string;
}

async function account(projectName: string): Promise<Account> {
  const token = await service.signIn(`site-${Date.now()}-${++serial}@example.com`);
  const made = await serviceApi<{ project_id: string }>(service, token, "POST", "/projects", { name: projectName });
  return { token, projectId: made.project_id };
}

/** The website's workspace (no desktop bridge) at `size`; `storage` is written before the first load only. */
async function website(who: Account, size: { width: number; height: number }, storage: Record<string, string> = {}): Promise<Page> {
  const page = await browser.context.newPage();
  await page.setViewportSize(size);
  await page.addInitScript(
    ([token, items]) => {
      if (sessionStorage.getItem("e2e_seeded")) return;
      sessionStorage.setItem("e2e_seeded", "1");
      localStorage.clear();
      localStorage.setItem("quorix_token", token);
      for (const [key, value] of Object.entries(items)) localStorage.setItem(key, value);
    },
    [who.token, storage] as const,
  );
  await page.goto(service.url + "/workspace/");
  await page.locator("textarea.chat-input").waitFor(WAIT);
  return page;
}

async function noSeriousAxeFindings(page: Page, where: string): Promise<void> {
  assert.deepEqual(await seriousAxeFindings(page), [], where);
}

async function box(locator: Locator) {
  const found = await locator.boundingBox();
  assert.ok(found, "the element is on screen");
  return found;
}

type Box = { x: number; y: number; width: number; height: number };
const overlap = (a: Box, b: Box) => a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;

async function send(page: Page, line: string): Promise<void> {
  await page.locator("textarea.chat-input").fill(line);
  await page.locator("textarea.chat-input").press("Enter");
}

describe("the chat list on the website", () => {
  it("lists the person's chats beside the chat, opens one, finds it by search, and opens the archive", async () => {
    const who = await account("Сайт");
    const task = await serviceApi<{ id: string }>(service, who.token, "POST", "/tasks", {
      title: "Прошлый чат",
      prompt: "Напиши заметку о кэше",
      project_id: who.projectId,
      auto_exec: true,
    });
    // The chat is done before the page opens, so the page has never seen it.
    for (;;) {
      const state = await serviceApi<{ status: string }>(service, who.token, "GET", "/tasks/" + task.id);
      if (state.status === "done") break;
      await new Promise((resolve) => setTimeout(resolve, 100));
    }
    const page = await website(who, WIDE);
    const sidebar = page.getByRole("complementary", { name: "Проекты и чаты" });
    await sidebar.getByRole("button", { name: /Сайт/ }).click();
    await sidebar.getByRole("button", { name: /Прошлый чат/ }).click();
    await page.locator(".rd-column", { hasText: "Напиши заметку о кэше" }).waitFor(WAIT);
    await noSeriousAxeFindings(page, "the wide workspace with its sidebar");

    await sidebar.getByRole("searchbox", { name: "Поиск по чатам" }).fill("Прошлый");
    await sidebar.locator(".chat-search-results .ws-chat-btn", { hasText: "Прошлый чат" }).waitFor(WAIT);
    await sidebar.getByRole("searchbox", { name: "Поиск по чатам" }).fill("");

    await sidebar.getByRole("button", { name: "Архив", exact: true }).click();
    await page.getByRole("dialog", { name: /Архив/ }).waitFor(WAIT);
    await page.keyboard.press("Escape");
    await page.getByRole("dialog", { name: /Архив/ }).waitFor({ state: "detached", ...WAIT });
    await page.close();
  });

  it("is a drawer on a phone: the header's button opens it with the focus inside, Escape closes it, a picked chat makes way", async () => {
    const who = await account("Интернет-магазин на FastAPI");
    await serviceApi(service, who.token, "POST", "/tasks", { title: "Телефонный чат", prompt: "Телефонный чат", project_id: who.projectId, auto_exec: true });
    const page = await website(who, PHONE);
    const toggle = page.getByRole("button", { name: "Показать или скрыть боковую панель" });
    const drawer = page.locator("#ws-sidebar");
    assert.equal(await drawer.count(), 0, "folded away at first, so the chat has the screen");
    // The project's name keeps its room beside the toggle and the header's other buttons.
    const name = await box(page.locator(".ws-projects-name"));
    assert.ok(name.width >= 80, `the project's name is ${name.width} px wide`);

    await toggle.focus();
    await page.keyboard.press("Enter");
    await drawer.waitFor(WAIT);
    assert.equal(await toggle.getAttribute("aria-expanded"), "true");
    assert.equal(await page.evaluate(() => document.getElementById("ws-sidebar")!.contains(document.activeElement)), true, "the focus moved into the drawer");
    const drawn = await box(drawer);
    assert.ok(drawn.x >= 0 && drawn.x + drawn.width <= PHONE.width, "the drawer fits the screen");
    await noSeriousAxeFindings(page, "the phone workspace with its drawer open");

    await page.keyboard.press("Escape");
    await drawer.waitFor({ state: "detached", ...WAIT });
    assert.equal(await toggle.evaluate((element) => element === document.activeElement), true, "the focus went back to the toggle");

    await toggle.click();
    await drawer.getByRole("button", { name: /Интернет-магазин/ }).click();
    await drawer.getByRole("button", { name: /Телефонный чат/ }).click();
    await drawer.waitFor({ state: "detached", ...WAIT });
    await page.locator(".rd-column", { hasText: "Телефонный чат" }).waitFor(WAIT);
    await page.close();
  });
});

describe("approvals", () => {
  it("offer Apply for a file write, then read Approved or Rejected with the time, after a reload and in English too", async () => {
    const who = await account("Подтверждения");
    const page = await website(who, WIDE);
    await send(page, "Напиши python сервис, где x -> y и a == b #approval");
    const decision = page.locator(".rd-decision");
    await decision.waitFor(WAIT);
    assert.deepEqual(await decision.getByRole("button").allInnerTexts(), ["Применить", "Отклонить"]);
    // Code is drawn as typed: no ligature joins "->" or "==" in the change or in the person's line.
    for (const surface of [page.locator(".cm-editor").first(), page.locator(".rd-bubble-user").first()]) {
      const style = await surface.evaluate((element) => [getComputedStyle(element).fontVariantLigatures, getComputedStyle(element).fontFeatureSettings]);
      assert.equal(style[0], "none");
      assert.match(style[1], /"calt" 0/);
    }
    await noSeriousAxeFindings(page, "a pending approval");

    await decision.getByRole("button", { name: "Применить" }).click();
    const marks = page.locator(".rd-decided");
    await marks.first().waitFor(WAIT);
    assert.match(await marks.first().innerText(), /^Одобрено в \d{1,2}:\d{2}$/);
    // The second file of the task asks next; this one is refused.
    await page.locator(".rd-decision").waitFor(WAIT);
    await page.locator(".rd-decision").getByRole("button", { name: "Отклонить" }).click();
    await page.locator(".rd-decided", { hasText: "Отклонено" }).waitFor(WAIT);
    await page.locator(".chat-status-bar").waitFor({ state: "detached", ...WAIT });

    await page.reload();
    await page.locator(".rd-decided", { hasText: "Отклонено" }).waitFor(WAIT);
    assert.deepEqual(
      (await marks.allInnerTexts()).map((text) => text.replace(/\d{1,2}:\d{2}/, "HH:MM")),
      ["Одобрено в HH:MM", "Отклонено в HH:MM"],
    );
    assert.equal(await page.getByText("Нужно ваше подтверждение").count(), 0);
    assert.equal(await page.locator(".rd-decision").count(), 0);

    await page.locator(".ws-lang").getByRole("button", { name: "en", exact: true }).click();
    await page.locator(".rd-decided", { hasText: "Rejected" }).waitFor(WAIT);
    assert.match((await marks.allInnerTexts()).join("|"), /^Approved at \d{1,2}:\d{2}\s?[AP]M\|Rejected at \d{1,2}:\d{2}\s?[AP]M$/u);
    // The report's footer draws a picture, not an emoji the font may lack.
    const footer = page.locator(".rd-report-footer").last();
    await footer.waitFor(WAIT);
    assert.equal(await footer.locator("svg").count(), 1);
    assert.doesNotMatch(await page.locator(".rd-column").innerText(), /\u{1F916}/u);
    await page.close();
  });
});

describe("a phone screen", () => {
  it("keeps the limits chip off Stop and the last message, and long code inside the column", async () => {
    const who = await account("Телефон");
    const long = "src/" + "очень_длинная_папка_без_пробелов/".repeat(4) + "main.py";
    const history = [
      { role: "user", content: "Где запуск?" },
      {
        role: "assistant",
        content: "Запустите `" + long + "` из корня.\n\n```python\nprint('" + "x".repeat(240) + "')\n```",
      },
    ];
    const page = await website(who, PHONE, { ["quorix_chat_history_" + who.projectId]: JSON.stringify(history), quorix_project_id: who.projectId });
    const column = await box(page.locator(".rd-column"));
    const inline = page.locator(".md-code-inline", { hasText: "main.py" });
    await inline.waitFor(WAIT);
    for (const element of [inline, page.locator(".rd-code").first()]) {
      const drawn = await box(element);
      assert.ok(drawn.x + drawn.width <= column.x + column.width + 0.5, `code ends at ${drawn.x + drawn.width}, the column at ${column.x + column.width}`);
    }
    assert.ok((await page.evaluate(() => document.scrollingElement!.scrollWidth)) <= PHONE.width, "nothing widens the page");

    await send(page, "Сделай сервис на python #approval");
    await page.locator(".rd-decision").waitFor(WAIT);
    const stop = await box(page.locator(".chat-status-bar button", { hasText: "Стоп" }));
    const chip = await box(page.locator(".limits-dock-btn"));
    const list = await box(page.locator(".rd-list"));
    const composer = await box(page.locator("textarea.chat-input"));
    for (const [what, other] of [["Stop", stop], ["the message list", list], ["the composer", composer]] as const) {
      assert.ok(!overlap(chip, other), `the limits chip covers ${what}`);
    }
    assert.ok(chip.y + chip.height <= PHONE.height, "the chip is on screen");
    await noSeriousAxeFindings(page, "the phone workspace with a pending approval");
    await page.close();
  });
});

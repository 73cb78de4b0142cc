/**
 * The workspace's small tools in Chromium against the reference service: the code generator
 * saving an app and handing its first file to the editor, snippets kept from the editor's
 * selection, the command palette listing and finding every command in both languages, the
 * timeline of a finished task in phases, and the token statistics over 7, 30 and 90 days with
 * usage recorded on known days.
 */
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { join } from "node:path";
import Database from "better-sqlite3";
import type { Page } from "playwright-core";
import type { TestBrowser } from "./browser.ts";
import { serviceApi, type SiteService, startSiteAndBrowser, stopSiteAndBrowser } from "./account-harness.ts";

let service: SiteService;
let browser: TestBrowser;
let serial = 0;

const WAIT = { timeout: 20000 };
const DAY_MS = 86_400_000;

before(async () => ({ service, browser } = await startSiteAndBrowser()));
after(() => stopSiteAndBrowser({ service, browser }));

function apiAs<T>(token: string, method: string, path: string, body?: unknown): Promise<T> {
  return serviceApi<T>(service, token, method, path, body);
}

/** A fresh account signed in on a new page that shows the workspace chat (website setting). */
async function workspaceFor(language: "ru" | "en" = "ru"): Promise<{ page: Page; token: string }> {
  const token = await service.signIn(`tools-${Date.now()}-${++serial}@example.com`);
  const page = await browser.context.newPage();
  await page.addInitScript(
    (items) => {
      if (sessionStorage.getItem("e2e_seeded")) return;
      sessionStorage.setItem("e2e_seeded", "1");
      localStorage.clear();
      for (const [key, value] of Object.entries(items)) localStorage.setItem(key, value);
    },
    { quorix_token: token, quorix_locale: language },
  );
  await page.goto(service.url + "/workspace/");
  await page.locator("textarea.chat-input").waitFor(WAIT);
  return { page, token };
}

/** Types a line into the chat and sends it. */
async function say(page: Page, line: string): Promise<void> {
  const input = page.locator("textarea.chat-input");
  await input.fill(line);
  await input.press("Enter");
}

/** The texts the page shows, with the no-break spaces of Russian digit grouping as plain blanks. */
const plain = (text: string) => text.replace(/[\u00a0\u202f]/g, " ").trim();

describe("code generator", () => {
  it("saves an app and opens the editor on its first file with content", async () => {
    const { page } = await workspaceFor();
    await say(page, "/create");
    const dialog = page.getByRole("dialog", { name: "Создать приложение" });
    await dialog.waitFor(WAIT);
    const run = dialog.getByRole("button", { name: "Сгенерировать" });
    assert.equal(await run.isDisabled(), true, "a blank task cannot be sent");
    await dialog.getByRole("textbox", { name: "Опишите приложение, которое нужно создать" }).fill("   Список дел с API");
    await dialog.getByRole("combobox").selectOption("python");
    assert.equal(await dialog.getByRole("switch").getAttribute("aria-checked"), "true", "saving is on by default");

    const sent = page.waitForRequest((request) => request.url().endsWith("/api/agents/code_generator"));
    const answered = page.waitForResponse((response) => response.url().endsWith("/api/agents/code_generator"));
    await run.click();
    const body = (await sent).postDataJSON() as Record<string, unknown>;
    assert.deepEqual(body, { task: "   Список дел с API", language: "python", framework: "", name: "", save: true });
    const result = (await (await answered).json()) as { saved: boolean; project_dir: string; files: { path: string; content: string }[] };
    assert.equal(result.saved, true);
    const first = result.files.find((file) => file.content !== "");
    assert.ok(first, "the generated app has a file with content");

    // The dialog hands the saved app to the shell, which closes it and opens the editor there.
    await dialog.waitFor({ state: "detached", ...WAIT });
    const editor = page.getByRole("dialog", { name: "Редактор кода" });
    await editor.waitFor(WAIT);
    // The saved app becomes the current project, so the editor opens the file inside it.
    await editor.locator(`.fe-path[title="${first.path}"]`).waitFor(WAIT);
    const firstLine = first.content.split("\n").find((line) => line.trim() !== "")!;
    await editor.locator(".cm-content", { hasText: firstLine.trim() }).waitFor(WAIT);
    await page.close();
  });

  it("shows an unsaved answer's outline and goes back to the form with the fields kept", async () => {
    const { page } = await workspaceFor("en");
    await say(page, "/create");
    const dialog = page.getByRole("dialog", { name: "Create app" });
    await dialog.getByRole("textbox", { name: "Describe the app you want to build" }).fill("A tiny URL shortener");
    await dialog.getByRole("combobox").selectOption("go");
    await dialog.getByPlaceholder("Flask, Express…").fill("net/http");
    await dialog.getByRole("switch").click();
    await dialog.getByRole("button", { name: "Generate" }).click();

    await dialog.getByText("Build & run instructions").waitFor(WAIT);
    const files = dialog.locator("details.codegen-file");
    assert.ok((await files.count()) > 0);
    assert.equal(await files.first().getAttribute("open"), null, "files start folded");
    assert.equal(await page.locator(".fe-path").count(), 0, "nothing is opened for an unsaved answer");

    await dialog.getByRole("button", { name: "Generate" }).click();
    assert.equal(await dialog.getByRole("textbox", { name: "Describe the app you want to build" }).inputValue(), "A tiny URL shortener");
    assert.equal(await dialog.getByRole("combobox").inputValue(), "go");
    assert.equal(await dialog.getByPlaceholder("Flask, Express…").inputValue(), "net/http");
    assert.equal(await dialog.getByRole("switch").getAttribute("aria-checked"), "false");
    await page.close();
  });
});

describe("snippets", () => {
  it("saves the editor's selection, lists it, inserts it at the cursor and deletes it", async () => {
    const { page, token } = await workspaceFor();
    const app = await apiAs<{ project_dir: string; files: { path: string; content: string }[] }>(token, "POST", "/agents/code_generator", {
      task: "Заметки",
      language: "python",
      framework: "",
      name: "notes",
      save: true,
    });
    const file = app.files.find((entry) => entry.content !== "")!;
    const path = app.project_dir.replace(/^\/workspace\//, "") + "/" + file.path;
    await say(page, "/editor " + path);
    const editor = page.getByRole("dialog", { name: "Редактор кода" });
    const code = editor.locator(".cm-content");
    await code.waitFor(WAIT);
    await editor.locator(`.fe-path[title="${path}"]`).waitFor(WAIT);

    // Select the whole file and keep it as a snippet; the name is sent without its blanks.
    await code.click();
    await page.keyboard.press("Control+A");
    await page.keyboard.press("Control+Shift+S");
    const dialog = page.getByRole("dialog", { name: "Сохранить сниппет" });
    await dialog.waitFor(WAIT);
    await dialog.getByRole("textbox", { name: "Название сниппета" }).fill("  Мой сниппет  ");
    const saved = page.waitForRequest((request) => request.url().endsWith("/api/snippets") && request.method() === "POST");
    await dialog.getByRole("button", { name: "Сохранить", exact: true }).click();
    const sent = (await saved).postDataJSON() as { name: string; language: string; content: string };
    assert.equal(sent.name, "Мой сниппет");
    assert.equal(sent.language, file.path.split(".").pop());
    assert.equal(sent.content.trim(), file.content.trim());

    const list = page.getByRole("dialog", { name: "Мои сниппеты" });
    await list.locator(".snippet-item", { hasText: "Мой сниппет" }).waitFor(WAIT);
    // Opened in save mode, the list can go back to the form.
    assert.equal(await list.getByRole("button", { name: "Сохранить сниппет" }).count(), 1);
    await page.keyboard.press("Escape");
    await list.waitFor({ state: "detached", ...WAIT });

    // Without a selection the key opens the list, which has no way to the save form. Insert puts
    // the text at the cursor (the end of the file) and closes the dialog.
    await code.click();
    await page.keyboard.press("Control+End");
    await page.keyboard.press("Control+Shift+S");
    await list.locator(".snippet-item").waitFor(WAIT);
    assert.equal(await list.getByRole("button", { name: "Сохранить сниппет" }).count(), 0);
    await list.getByRole("button", { name: "Вставить" }).click();
    await list.waitFor({ state: "detached", ...WAIT });
    const marker = file.content.split("\n").find((line) => line.trim() !== "")!.trim();
    await page.waitForFunction(
      ([text]) => (document.querySelector(".cm-content")?.textContent ?? "").split(text!).length - 1 >= 2,
      [marker],
      WAIT,
    );

    await page.keyboard.press("Control+Shift+S");
    await list.locator(".snippet-item").waitFor(WAIT);
    const removed = page.waitForResponse((response) => response.url().includes("/api/snippets/") && response.request().method() === "DELETE");
    await list.getByRole("button", { name: "Удалить сниппет" }).click();
    assert.equal((await removed).status(), 200);
    await list.getByText("Нет сниппетов. Выделите код в редакторе и нажмите Ctrl+Shift+S.").waitFor(WAIT);
    assert.deepEqual(await apiAs(token, "GET", "/snippets"), []);

    // Escape closes the dialog and leaves the editor open.
    await page.keyboard.press("Escape");
    await list.waitFor({ state: "detached", ...WAIT });
    assert.equal(await editor.isVisible(), true);
    await page.close();
  });
});

describe("command palette", () => {
  it("lists every command with the slash command the chat knows, filters by a typed command and runs the highlighted entry after closing", async () => {
    const { page } = await workspaceFor();
    await page.keyboard.press("Control+K");
    const palette = page.getByRole("dialog", { name: "Команды" });
    const input = palette.getByRole("textbox");
    await input.waitFor(WAIT);
    assert.equal(await input.evaluate((node) => node === document.activeElement), true, "the field takes the focus");
    const rows = await palette.getByRole("option").evaluateAll((options) =>
      options.map((option) => [option.querySelector(".palette-label")!.textContent, option.querySelector(".palette-hint")?.textContent ?? ""]),
    );
    assert.deepEqual(rows, [
      ["Новый проект", "/new"],
      ["Редактор и файлы", "/editor"],
      ["Открыть файл…", ""],
      ["Поиск в файлах", ""],
      ["Новый файл", ""],
      ["Новая папка", ""],
      ["Переименовать текущий файл", ""],
      ["Удалить текущий файл", ""],
      ["Терминал", "/terminal"],
      ["Создать приложение", "/create"],
      ["Агенты", "/agents"],
      ["Таймлайн", "/timeline"],
      ["Карта проекта", ""],
      // The chat has no command for the statistics, so none is shown for them.
      ["Расходы токенов", ""],
      ["Применённые изменения", ""],
      ["Режим фокуса", "/zen"],
      ["Партнёрская программа", "/referral"],
      ["Справка", "/help"],
    ]);
    assert.equal(await palette.getByRole("option", { selected: true }).innerText().then((text) => text.includes("Новый проект")), true);
    await input.fill("zz");
    await palette.getByText("Команда не найдена").waitFor(WAIT);
    await input.press("Enter");
    assert.equal(await palette.isVisible(), true, "Enter with no rows does nothing");

    await input.fill("/TERM");
    assert.deepEqual(await palette.getByRole("option").count(), 1);
    await input.press("ArrowUp");
    await input.press("Enter");
    await palette.waitFor({ state: "detached", ...WAIT });
    await page.getByRole("dialog", { name: "Терминал" }).waitFor(WAIT);
    await page.close();
  });

  it("on an English page finds the editor by its Russian word and the map by its English one", async () => {
    const { page } = await workspaceFor("en");
    const palette = page.getByRole("dialog", { name: "Commands" });
    await page.keyboard.press("Control+K");
    const input = palette.getByRole("textbox");
    await input.fill("редактор");
    assert.deepEqual(await palette.locator(".palette-label").allInnerTexts(), ["Editor and files"]);
    await input.press("Enter");
    await palette.waitFor({ state: "detached", ...WAIT });
    await page.getByRole("dialog", { name: "Code editor" }).waitFor(WAIT);
    await page.close();

    const { page: second } = await workspaceFor("en");
    await second.keyboard.press("Control+K");
    const again = second.getByRole("dialog", { name: "Commands" }).getByRole("textbox");
    await again.fill("map");
    assert.deepEqual(await second.locator(".palette-label").allInnerTexts(), ["Project map"]);
    await again.press("Enter");
    await second.waitForURL(/\/map\/?$/, WAIT);
    await second.close();
  });

  it("closes on Escape and toggles with Ctrl+K", async () => {
    const { page } = await workspaceFor();
    const palette = page.getByRole("dialog", { name: "Команды" });
    await page.keyboard.press("Control+K");
    await palette.waitFor(WAIT);
    await page.keyboard.press("Escape");
    await palette.waitFor({ state: "detached", ...WAIT });
    await page.keyboard.press("Control+K");
    await palette.waitFor(WAIT);
    await page.keyboard.press("Control+K");
    await palette.waitFor({ state: "detached", ...WAIT });
    await page.close();
  });
});

describe("timeline", () => {
  it("tells the newest task in phases and words, with the files it wrote and how it ended", async () => {
    const { page, token } = await workspaceFor();
    const project = await apiAs<{ project_id: string }>(token, "POST", "/projects", { name: "Хронология" });
    const task = await apiAs<{ id: string }>(token, "POST", "/tasks", { title: "Страница входа", prompt: "Страница входа #steps=1", project_id: project.project_id, auto_exec: true });
    const deadline = Date.now() + 30000;
    while ((await apiAs<{ status: string }>(token, "GET", "/tasks/" + task.id)).status !== "done") {
      assert.ok(Date.now() < deadline, "the task ends in time");
      await new Promise((resolve) => setTimeout(resolve, 100));
    }
    await say(page, "/timeline");
    const dialog = page.getByRole("dialog", { name: "Таймлайн" });
    await dialog.locator(".timeline-row").first().waitFor(WAIT);
    const titles = await dialog.locator(".timeline-title").allInnerTexts();
    assert.equal(titles[0], "Задача начата");
    assert.equal(titles.at(-1), "Задача выполнена");
    assert.ok(titles.some((title) => /^Шаг \d+ · Правка файлов$/.test(title)), titles.join(" | "));
    assert.ok((await dialog.locator(".timeline-outcome", { hasText: "записан" }).count()) > 0, "a written file says so");
    assert.match(plain((await dialog.locator(".timeline-total").textContent()) ?? ""), /^Всего: [\d,]+ (мс|с)$|^Всего: \d+ м \d+ с$/);
    const text = (await dialog.textContent()) ?? "";
    for (const raw of ["step_status", "agent_called", "task_started", '{"']) assert.ok(!text.includes(raw), `no raw ${raw}`);
    await page.close();
  });
});

describe("token statistics", () => {
  /** Usage rows written straight into the service's database, on days the test chooses. */
  function recordUsage(userId: string, rows: { daysAgo: number; model: string; tokens: number; cost: number; projectId: string | null }[]): void {
    const db = new Database(join(service.dataDir, "quorix.sqlite3"));
    try {
      db.pragma("busy_timeout = 5000");
      const insert = db.prepare("INSERT INTO usage (user_id, task_id, project_id, model, tokens, cost_minor, ts) VALUES (?, NULL, ?, ?, ?, ?, ?)");
      for (const row of rows) insert.run(userId, row.projectId, row.model, row.tokens, row.cost, Date.now() - row.daysAgo * DAY_MS);
    } finally {
      db.close();
    }
  }

  it("shows 30 days first, then 7 and 90, each with its totals, day bars and lists", async () => {
    const { page, token } = await workspaceFor();
    const me = await apiAs<{ id: string }>(token, "GET", "/auth/me");
    const project = await apiAs<{ project_id: string }>(token, "POST", "/projects", { name: "Магазин" });
    recordUsage(me.id, [
      { daysAgo: 2, model: "quorix-coder-m", tokens: 1000, cost: 1200, projectId: project.project_id },
      { daysAgo: 20, model: "quorix-reasoner-l", tokens: 2500, cost: 10000, projectId: project.project_id },
      { daysAgo: 60, model: "quorix-coder-s", tokens: 40000, cost: 123456, projectId: null },
    ]);

    await page.keyboard.press("Control+K");
    await page.getByRole("dialog", { name: "Команды" }).getByRole("textbox").fill("stats");
    await page.keyboard.press("Enter");
    const dialog = page.getByRole("dialog", { name: "Расходы токенов" });
    await dialog.waitFor(WAIT);

    const expectations = [
      // Models are listed by the catalogue's names, not their ids.
      { days: 30, used: 2, tiles: ["3 500", "2", "2 500", "112,00 ₽"], projects: ["Магазин"], models: ["Quorix Reasoner L", "Quorix Coder M"] },
      { days: 7, used: 1, tiles: ["1 000", "1", "0", "12,00 ₽"], projects: ["Магазин"], models: ["Quorix Coder M"] },
      { days: 90, used: 3, tiles: ["43 500", "3", "2 500", "1 346,56 ₽"], projects: ["—", "Магазин"], models: ["Quorix Coder S", "Quorix Reasoner L", "Quorix Coder M"] },
    ];
    for (const expected of expectations) {
      const button = dialog.getByRole("button", { name: `${expected.days} дн.` });
      if (expected.days !== 30) {
        const asked = page.waitForRequest((request) => request.url().endsWith(`/api/analytics/tokens?days=${expected.days}`));
        await button.click();
        await asked;
      }
      await dialog.locator(".stats-tile dd").first().waitFor(WAIT);
      await page.waitForFunction(
        ([count]) => document.querySelectorAll(".stats-day").length === count,
        [expected.days],
        WAIT,
      );
      assert.equal(await button.getAttribute("aria-pressed"), "true");
      assert.deepEqual((await dialog.locator(".stats-tile dd").allInnerTexts()).map(plain), expected.tiles, `${expected.days} days`);
      const lists = dialog.locator(".stats-list");
      assert.deepEqual(await lists.nth(0).locator(".stats-entry-name").allInnerTexts(), expected.projects);
      assert.deepEqual(await lists.nth(1).locator(".stats-entry-name").allInnerTexts(), expected.models);
      // The busiest day stands full height; a day without tokens is a 1 % sliver in the line colour.
      const heights = await dialog.locator(".stats-day").evaluateAll((bars) => bars.map((bar) => (bar as HTMLElement).style.height));
      assert.ok(heights.includes("100%"));
      assert.ok(heights.includes("1%"));
      assert.equal(await dialog.locator(".stats-day-used").count(), expected.used);
    }

    await page.close();
  });

  it("says so when the period has no calls, and shows the service's failure", async () => {
    const { page } = await workspaceFor("en");
    let failing = false;
    await page.route("**/api/analytics/tokens?days=*", (route) =>
      failing ? route.fulfill({ status: 500, contentType: "application/json", body: '{"detail":"down"}' }) : route.continue(),
    );
    await page.keyboard.press("Control+K");
    await page.getByRole("dialog", { name: "Commands" }).getByRole("textbox").fill("/stats");
    await page.keyboard.press("Enter");
    const dialog = page.getByRole("dialog", { name: "Token usage" });
    await dialog.getByText("No AI calls in this period.").waitFor(WAIT);
    failing = true;
    await dialog.getByRole("button", { name: "90 d" }).click();
    await dialog.getByRole("alert").waitFor(WAIT);
    failing = false;
    await dialog.getByRole("button", { name: "7 d" }).click();
    await dialog.getByText("No AI calls in this period.").waitFor(WAIT);
    await page.close();
  });
});

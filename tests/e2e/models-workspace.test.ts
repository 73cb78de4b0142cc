/**
 * The workspace's account-side tools in Chromium against the reference service: the model
 * picker's choice carried by the next task, the limits dock's popup, and, with a page-side
 * stand-in for the desktop bridge, the chat search, bulk delete
 * of a selection, the archive's restore and delete, the integrations dialog and chat export.
 */
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { readFile } from "node:fs/promises";
import type { Page, Request } from "playwright-core";
import type { TestBrowser } from "./browser.ts";
import { QUIET_DESKTOP_BRIDGE } from "./fake-bridge.ts";
import { serviceApi, type SiteService, startSiteAndBrowser, stopSiteAndBrowser } from "./account-harness.ts";

let service: SiteService;
let browser: TestBrowser;
let serial = 0;

const WAIT = { timeout: 20000 };

before(async () => ({ service, browser } = await startSiteAndBrowser()));
after(() => stopSiteAndBrowser({ service, browser }));

function apiAs<T>(token: string, method: string, path: string, body?: unknown): Promise<T> {
  return serviceApi<T>(service, token, method, path, body);
}

const freshToken = () => service.signIn(`models-${Date.now()}-${++serial}@example.com`);
const newProject = async (token: string, name: string) => {
  const made = await apiAs<{ project_id: string }>(token, "POST", "/projects", { name });
  return { id: made.project_id, name };
};
const newChat = (token: string, title: string, projectId: string | null = null) =>
  apiAs<{ id: string; title: string }>(token, "POST", "/tasks", { title, prompt: title, project_id: projectId, auto_exec: true });

/** A signed-in workspace page; on the desktop it waits for the sidebar and the overlay's end. */
async function openWorkspace(token: string, options: { desktop: boolean }): Promise<Page> {
  const page = await browser.context.newPage();
  if (options.desktop) await page.addInitScript(QUIET_DESKTOP_BRIDGE);
  await page.addInitScript((tok) => {
    if (sessionStorage.getItem("e2e_seeded")) return;
    sessionStorage.setItem("e2e_seeded", "1");
    localStorage.clear();
    localStorage.setItem("quorix_token", tok);
    localStorage.setItem("quorix_onboarded", "true");
  }, token);
  await page.goto(service.url + "/workspace/");
  await page.locator("textarea.chat-input").waitFor(WAIT);
  if (options.desktop) {
    await page.locator(".ws-sidebar").waitFor(WAIT);
    await page.locator(".splash").waitFor({ state: "detached", ...WAIT });
  }
  return page;
}

/** Records the requests of one method and path ending while the test runs. */
function recordRequests(page: Page, method: string, pathEnd: string): Request[] {
  const seen: Request[] = [];
  page.on("request", (request) => {
    if (request.method() === method && new URL(request.url()).pathname.endsWith(pathEnd)) seen.push(request);
  });
  return seen;
}

async function sendLine(page: Page, line: string): Promise<Record<string, unknown>> {
  const created = page.waitForRequest((r) => r.url().endsWith("/api/tasks") && r.method() === "POST");
  const input = page.locator("textarea.chat-input");
  await input.fill(line);
  await input.press("Enter");
  return (await created).postDataJSON() as Record<string, unknown>;
}

const sidebar = (page: Page) => page.locator(".ws-sidebar");
const storageItem = (page: Page, key: string) => page.evaluate((k) => localStorage.getItem(k), key);

describe("model picker and limits dock", () => {
  it("sends the chosen level with the next task, and nothing once automatic is chosen again", async () => {
    const token = await freshToken();
    await newProject(token, "Второй");
    await newProject(token, "Модели");
    const page = await openWorkspace(token, { desktop: false });
    const picker = page.getByRole("button", { name: "Авто" });
    assert.equal(await picker.getAttribute("title"), "Выбор модели");

    await picker.click();
    const list = page.getByRole("menu", { name: "Выбор модели" });
    const deep = list.getByRole("menuitemradio", { name: /Глубокий/ });
    await deep.waitFor(WAIT);
    assert.deepEqual(
      await list.getByRole("menuitemradio").evaluateAll((items) => items.map((item) => item.querySelectorAll(".model-depth-on").length)),
      [0, 1, 2, 3, 4],
      "the depth sign grows with the level's place in the catalogue",
    );
    await deep.click();
    await list.waitFor({ state: "detached", ...WAIT });
    await page.getByRole("button", { name: "Глубокий" }).waitFor(WAIT);
    assert.equal(await storageItem(page, "quorix_ai_level"), "deep");
    assert.equal(await storageItem(page, "quorix_models_recent"), '["deep"]');
    assert.equal((await sendLine(page, "Разбери архитектуру #steps=1")).model, "deep");

    // The first task is now the project's current one; the other project starts a new task.
    await page.locator(".ws-projects-btn").click();
    await page.getByRole("menu", { name: "Проекты" }).getByText("Второй").click();
    await page.locator(".ws-projects-btn", { hasText: "Второй" }).waitFor(WAIT);
    await page.getByRole("button", { name: "Глубокий" }).click();
    await page.getByRole("menuitemradio", { name: /Авто/ }).click();
    assert.equal(await storageItem(page, "quorix_ai_level"), "auto");
    assert.equal(await storageItem(page, "quorix_models_recent"), '["deep"]', "automatic is not a recent choice");
    assert.equal("model" in (await sendLine(page, "Ещё одна задача #steps=1")), false);
    await page.close();
  });

  it("closes the list on Escape and on a press outside", async () => {
    const page = await openWorkspace(await freshToken(), { desktop: false });
    const menu = page.getByRole("menu", { name: "Выбор модели" });
    await page.getByRole("button", { name: "Авто" }).click();
    await menu.waitFor(WAIT);
    await page.keyboard.press("Escape");
    await menu.waitFor({ state: "detached", ...WAIT });
    await page.getByRole("button", { name: "Авто" }).click();
    await menu.waitFor(WAIT);
    await page.locator("textarea.chat-input").click();
    await menu.waitFor({ state: "detached", ...WAIT });
    await page.close();
  });

  it("shows what is left of the window and opens the limits dialog from its popup", async () => {
    const page = await openWorkspace(await freshToken(), { desktop: false });
    const dock = page.locator(".limits-dock-btn");
    // A fresh account has spent nothing.
    await dock.filter({ hasText: /: осталось 100%$/ }).waitFor(WAIT);
    await dock.click();
    const popup = page.locator(".limits-popup");
    assert.equal(await popup.getByRole("img").count(), 2, "the short window and the week");
    await popup.getByRole("button", { name: "Лимиты" }).click();
    await popup.waitFor({ state: "detached", ...WAIT });
    await page.locator(".limits-view").waitFor(WAIT);
    await page.close();
  });
});

describe("sidebar search and selection", () => {
  it("finds a chat by its title from the second character on and opens it", async () => {
    const token = await freshToken();
    const project = await newProject(token, "Поиск");
    await newChat(token, "Отчёт по продажам", project.id);
    const wanted = await newChat(token, "Починить вход по коду", project.id);
    const page = await openWorkspace(token, { desktop: true });
    const field = sidebar(page).getByRole("searchbox", { name: "Поиск по чатам" });
    const heading = sidebar(page).getByRole("heading", { name: "Проекты" });
    const searched = recordRequests(page, "GET", "/api/tasks");
    const before = searched.length;

    await field.fill("П");
    await heading.waitFor(WAIT);
    await field.fill("Починить");
    const row = sidebar(page).locator(".chat-search-results .ws-chat-btn");
    await row.filter({ hasText: "Починить вход по коду" }).waitFor(WAIT);
    assert.equal(await row.count(), 1);
    assert.equal(await heading.count(), 0, "the results stand in for the tree");
    assert.deepEqual(
      searched.slice(before).map((r) => new URL(r.url()).searchParams.get("q")).filter((q) => q !== null),
      ["Починить"],
      "one character asks nothing",
    );

    await row.click();
    await sidebar(page).locator(".chat-search-results .ws-chat-row.ws-active").waitFor(WAIT);
    assert.equal(wanted.title, "Починить вход по коду");

    await field.fill("нет такого чата");
    await sidebar(page).getByText("Ничего не найдено").waitFor(WAIT);
    await field.press("Escape");
    assert.equal(await field.inputValue(), "");
    await heading.waitFor(WAIT);
    await page.close();
  });

  it("deletes one project with its three chats and one other chat after one question", async () => {
    const token = await freshToken();
    const doomed = await newProject(token, "Удаляемый");
    const kept = await newProject(token, "Остаётся");
    for (const title of ["Первый", "Второй", "Третий"]) await newChat(token, title, doomed.id);
    const keptChat = await newChat(token, "Чат, который остаётся", kept.id);
    const loose = await newChat(token, "Чат без проекта");
    const page = await openWorkspace(token, { desktop: true });
    await sidebar(page).getByText("Чат без проекта").waitFor(WAIT);

    await sidebar(page).getByRole("button", { name: "Выбрать" }).click();
    const remove = sidebar(page).locator(".bulk-delete-btn");
    assert.equal(await remove.innerText(), "Удалить выбранное (0)");
    assert.equal(await remove.isDisabled(), true);
    await sidebar(page).getByRole("checkbox", { name: "Удаляемый" }).check();
    await sidebar(page).getByRole("checkbox", { name: "Чат без проекта" }).check();
    assert.equal(await remove.innerText(), "Удалить выбранное (2)");

    const sent = recordRequests(page, "POST", "/api/projects/bulk-delete");
    await remove.click();
    const question = page.getByRole("alertdialog");
    assert.equal(await question.locator(".confirm-message").innerText(), "Удалить проекты (1) и чаты (4)? Это действие нельзя отменить.");
    await question.getByRole("button", { name: "Удалить" }).click();
    // Selection mode ends and the lists are read again.
    await sidebar(page).getByRole("button", { name: "Выбрать" }).waitFor(WAIT);
    assert.deepEqual(sent.map((r) => r.postDataJSON()), [{ project_ids: [doomed.id], chat_ids: [loose.id], with_chats: true }]);
    await sidebar(page).getByText("Удаляемый").waitFor({ state: "detached", ...WAIT });
    assert.equal(await remove.count(), 0);
    const projects = await apiAs<{ id: string }[]>(token, "GET", "/projects");
    const chats = await apiAs<{ id: string }[]>(token, "GET", "/tasks");
    assert.deepEqual(projects.map((p) => p.id), [kept.id]);
    assert.deepEqual(chats.map((c) => c.id), [keptChat.id]);
    await page.close();
  });
});

describe("archive, integrations and export", () => {
  it("restores an archived project and deletes an archived chat", async () => {
    const token = await freshToken();
    const project = await newProject(token, "Старый проект");
    const chat = await newChat(token, "Архивный чат");
    await apiAs(token, "POST", `/projects/${project.id}/archive`, {});
    await apiAs(token, "POST", `/tasks/${chat.id}/archive`, {});
    const page = await openWorkspace(token, { desktop: true });
    assert.equal(await sidebar(page).getByText("Старый проект").count(), 0);

    await sidebar(page).getByRole("button", { name: "Архив" }).click();
    const dialog = page.getByRole("dialog", { name: "Архив" });
    const projectRow = dialog.locator(".archive-row", { hasText: "Старый проект" });
    const chatRow = dialog.locator(".archive-row", { hasText: "Архивный чат" });
    await projectRow.waitFor(WAIT);
    await chatRow.waitFor(WAIT);

    await projectRow.getByRole("button", { name: "Восстановить" }).click();
    await projectRow.waitFor({ state: "detached", ...WAIT });
    await sidebar(page).getByText("Старый проект").waitFor(WAIT);

    await chatRow.getByRole("button", { name: "Удалить" }).click();
    const question = page.getByRole("alertdialog");
    assert.equal(await question.locator(".confirm-message").innerText(), "Удалить чат «Архивный чат»?");
    await question.getByRole("button", { name: "Удалить" }).click();
    await dialog.getByText("В архиве пусто").waitFor(WAIT);
    assert.deepEqual(await apiAs(token, "GET", "/tasks?archived=true"), []);
    assert.deepEqual(await apiAs(token, "GET", "/tasks"), []);

    await dialog.getByRole("button", { name: "Закрыть" }).click();
    await dialog.waitFor({ state: "detached", ...WAIT });
    await page.close();
  });

  it("refuses text that is not JSON, saves JSON and shows it indented after reopening", async () => {
    const token = await freshToken();
    const page = await openWorkspace(token, { desktop: true });
    const puts = recordRequests(page, "PUT", "/api/integrations/mcp");
    await sidebar(page).getByRole("button", { name: "Интеграции" }).click();
    const dialog = page.getByRole("dialog", { name: "Интеграции" });
    await dialog.getByRole("tab", { name: "MCP-серверы" }).click();
    const area = dialog.getByRole("textbox", { name: "MCP-серверы" });
    // The text is empty and read-only until the tab's own configuration has arrived; the area
    // carries the tab's name from the render that switched to it.
    await area.waitFor(WAIT);
    await dialog.locator(".integrations-save:not([disabled])").waitFor(WAIT);
    assert.equal(await area.inputValue(), "{}");

    await area.fill('{"servers": [');
    await dialog.getByRole("button", { name: "Сохранить" }).click();
    await dialog.getByText("Это не JSON — проверьте скобки и кавычки").waitFor(WAIT);
    assert.equal(puts.length, 0, "nothing is sent");

    await area.fill('{"servers":[{"name":"git","url":"http://127.0.0.1:9000"}]}');
    await dialog.getByRole("button", { name: "Сохранить" }).click();
    await dialog.locator(".integrations-ok", { hasText: "Сохранено" }).waitFor(WAIT);
    const indented = JSON.stringify({ servers: [{ name: "git", url: "http://127.0.0.1:9000" }] }, null, 2);
    assert.equal(await area.inputValue(), indented);
    assert.equal(await dialog.getByText("Это не JSON").count(), 0);

    // The other kinds are separate configurations.
    await dialog.getByRole("tab", { name: "Навыки" }).click();
    const skills = dialog.getByRole("textbox", { name: "Навыки" });
    await skills.waitFor(WAIT);
    // Until its own configuration arrives the tab shows nothing of the other one.
    assert.notEqual(await skills.inputValue(), indented);
    await dialog.locator(".integrations-save:not([disabled])").waitFor(WAIT);
    assert.equal(await skills.inputValue(), "{}");

    await page.reload();
    await page.locator(".ws-sidebar").waitFor(WAIT);
    await sidebar(page).getByRole("button", { name: "Интеграции" }).click();
    await dialog.getByRole("tab", { name: "MCP-серверы" }).click();
    await dialog.locator(".integrations-when", { hasText: /^Сохранено: \d/ }).waitFor(WAIT);
    assert.equal(await area.inputValue(), indented);
    assert.deepEqual(await apiAs(token, "GET", "/integrations/mcp").then((r: unknown) => (r as { value: unknown }).value), {
      servers: [{ name: "git", url: "http://127.0.0.1:9000" }],
    });
    await page.close();
  });

  it("downloads the chat's markdown under the service's file name, and says so when the export fails", async () => {
    const token = await freshToken();
    const chat = await newChat(token, "Экспорт заметок");
    const expected = await apiAs<{ markdown: string; filename: string }>(token, "GET", `/tasks/${chat.id}/export`);
    const page = await openWorkspace(token, { desktop: true });
    const row = sidebar(page).locator(".ws-chat-row", { hasText: "Экспорт заметок" });
    await row.waitFor(WAIT);

    await row.locator(".ws-more").click();
    const downloaded = page.waitForEvent("download");
    await page.getByRole("menuitem", { name: "Экспорт в Markdown" }).click();
    const download = await downloaded;
    assert.equal(download.suggestedFilename(), expected.filename);
    const saved = await readFile((await download.path())!, "utf8");
    // The export is read again by the page; the chat may have moved on in between, so its head is compared.
    assert.equal(saved.split("\n")[0], expected.markdown.split("\n")[0]);
    assert.match(saved, /Экспорт заметок/);

    await page.route("**/api/tasks/*/export", (route) => route.fulfill({ status: 500, contentType: "application/json", body: '{"detail":"down"}' }));
    await row.locator(".ws-more").click();
    await page.getByRole("menuitem", { name: "Экспорт в Markdown" }).click();
    await page.getByText("Не удалось экспортировать чат").waitFor(WAIT);
    await page.close();
  });
});

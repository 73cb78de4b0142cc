/**
 * The desktop workspace's chat keeps its state where it belongs, in Chromium against the
 * reference service (a page-side stand-in plays the desktop bridge, so the sidebar is shown):
 * a task typed in one project while another is opened, a followed task deleted elsewhere, the
 * sidebar's live list, sign-out, a reopened chat and a reload that rebuild their tool lines and
 * report, failures that keep the decision and the typed text, a lost answer that makes no second
 * task, and resume and run again. The scripted agent's directives (#approval, #steps=N, #fail,
 * #tokens=N) make each case deterministic.
 */
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import type { Page } from "playwright-core";
import type { TestBrowser } from "./browser.ts";
import { serviceApi, type SiteService, startSiteAndBrowser, stopSiteAndBrowser } from "./account-harness.ts";
import { countIs, input, messages, statusBar, type } from "./chat-page.ts";
import { QUIET_DESKTOP_BRIDGE } from "./fake-bridge.ts";

let service: SiteService;
let browser: TestBrowser;
let serial = 0;

const WAIT = { timeout: 20000 };

before(async () => ({ service, browser } = await startSiteAndBrowser()));
after(() => stopSiteAndBrowser({ service, browser }));

interface Account {
  token: string;
  email: string;
  projects: Array<{ project_id: string }>;
}

function apiAs<T>(token: string, method: string, path: string, body?: unknown): Promise<T> {
  return serviceApi<T>(service, token, method, path, body);
}

/** A fresh account with the named server projects. */
async function account(...names: string[]): Promise<Account> {
  const email = `state-${Date.now()}-${++serial}@example.com`;
  const token = await service.signIn(email);
  const projects: Account["projects"] = [];
  for (const name of names) projects.push(await apiAs(token, "POST", "/projects", { name }));
  return { token, email, projects };
}

/** The desktop working screen for `who`, past the welcome screen; storage is seeded on the first load only. */
async function openDesktop(who: Account, options: { autoExec: boolean }): Promise<Page> {
  const page = await browser.context.newPage();
  await page.addInitScript(QUIET_DESKTOP_BRIDGE);
  await page.addInitScript(
    ([tok, auto]) => {
      if (sessionStorage.getItem("e2e_seeded")) return;
      sessionStorage.setItem("e2e_seeded", "1");
      localStorage.clear();
      localStorage.setItem("quorix_token", tok!);
      localStorage.setItem("quorix_onboarded", "true");
      localStorage.setItem("quorix_auto_exec", auto!);
    },
    [who.token, options.autoExec ? "1" : "0"],
  );
  await page.goto(service.url + "/workspace/");
  await page.locator(".ws-sidebar").waitFor(WAIT);
  await input(page).waitFor(WAIT);
  return page;
}

const projectButton = (page: Page, name: string) => page.locator(".ws-project-btn", { hasText: name });

/** Waits until the service lists tasks for which `done` holds, and returns them. */
async function tasksWhen(token: string, done: (tasks: Array<{ id: string; status: string; project_id: string | null; prompt: string }>) => boolean) {
  const deadline = Date.now() + WAIT.timeout;
  for (;;) {
    const tasks = await apiAs<Array<{ id: string; status: string; project_id: string | null; prompt: string }>>(token, "GET", "/tasks");
    if (done(tasks)) return tasks;
    if (Date.now() > deadline) assert.fail("the service never listed the expected tasks: " + JSON.stringify(tasks.map((t) => t.status)));
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
}

/** Waits until the task has an event of `kind`. */
async function eventOf(token: string, taskId: string, kind: string): Promise<void> {
  const deadline = Date.now() + WAIT.timeout;
  while (!(await apiAs<Array<{ kind: string }>>(token, "GET", "/tasks/" + taskId + "/events")).some((e) => e.kind === kind)) {
    if (Date.now() > deadline) assert.fail("the task never had a " + kind + " event");
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
}

describe("chat state on the desktop", () => {
  it("files a task typed before switching project under the project it was typed in", async () => {
    const who = await account("Первый", "Второй");
    const page = await openDesktop(who, { autoExec: false });
    await projectButton(page, "Первый").click();
    let release!: () => void;
    const held = new Promise<void>((resolve) => (release = resolve));
    await page.route("**/api/tasks", async (route) => {
      if (route.request().method() === "POST") await held;
      await route.continue();
    });
    await type(page, "Сделай бота #approval");
    await page.locator(".chat-stop-btn").waitFor(WAIT);
    await projectButton(page, "Второй").click();
    await page.locator(".chat-send-btn").waitFor(WAIT);
    release();

    const [task] = await tasksWhen(who.token, (tasks) => tasks.length === 1);
    assert.equal(task!.project_id, who.projects[0]!.project_id);
    // The chat on screen is the second project's: no notice, no task followed.
    await page.waitForTimeout(500);
    await countIs(messages(page, "🚀"), 0);
    await countIs(statusBar(page), 0);
    await projectButton(page, "Первый").click();
    await messages(page, "🚀 Задача запущена: Сделай бота").waitFor(WAIT);
    await statusBar(page).waitFor(WAIT);
    await page.close();
  });

  it("ends following a task deleted elsewhere with a notice", async () => {
    const who = await account("Проект");
    const page = await openDesktop(who, { autoExec: false });
    await type(page, "Сделай бота #approval");
    await page.locator(".rd-decision").first().waitFor(WAIT);
    const [task] = await tasksWhen(who.token, (tasks) => tasks.length === 1);
    await apiAs(who.token, "DELETE", "/tasks/" + task!.id);
    await messages(page, "⚠ Этой задачи больше нет на сервере").waitFor(WAIT);
    await countIs(statusBar(page), 0);
    await countIs(page.locator(".rd-decision"), 0);
    await page.close();
  });

  it("shows a new chat in the sidebar at once and its status when it ends", async () => {
    const who = await account("Проект");
    const page = await openDesktop(who, { autoExec: true });
    await type(page, "Напиши скрипт на python #steps=1");
    // The project's count of chats says the new one is there; opening the project shows it.
    await projectButton(page, "Проект").locator(".ws-count", { hasText: "1" }).waitFor(WAIT);
    await messages(page, "✅ Задача выполнена").waitFor(WAIT);
    await projectButton(page, "Проект").click();
    const row = page.locator(".ws-chat-row", { hasText: "Напиши скрипт на python" });
    // The done mark is the check in the theme's "ok" colour.
    await row.locator('.chat-status-icon[stroke="var(--ok)"]').waitFor(WAIT);
    await page.close();
  });

  it("rebuilds a reopened chat's plan, tool lines and report, each once", async () => {
    const who = await account("Проект");
    const page = await openDesktop(who, { autoExec: true });
    await type(page, "Напиши скрипт на python #steps=1");
    await messages(page, "✅ Задача выполнена").waitFor(WAIT);
    await page.locator(".ws-side-btn").first().click();
    await messages(page, "Начат новый чат").waitFor(WAIT);
    await countIs(messages(page, "План работы"), 0);

    await projectButton(page, "Проект").click();
    await page.locator(".ws-chat-row .ws-chat-btn", { hasText: "Напиши скрипт на python" }).click();
    await messages(page, "План работы").waitFor(WAIT);
    await page.locator(".rd-tool-head", { hasText: "ls -la → exit 0" }).first().waitFor({ ...WAIT, state: "attached" });
    await countIs(messages(page, "Готово: Напиши скрипт на python"), 1);
    await countIs(messages(page, "План работы"), 1);
    await messages(page, "Готово: Напиши скрипт на python").locator(".rd-report-footer").waitFor(WAIT);
    await page.close();
  });

  it("shows after a reload what the task did while the page was closed, and nothing twice", async () => {
    const who = await account("Проект");
    let page = await openDesktop(who, { autoExec: false });
    await type(page, "Сделай сайт #steps=2");
    await page.locator(".rd-decision").first().waitFor(WAIT);
    await countIs(messages(page, "План работы"), 1);
    const [task] = await tasksWhen(who.token, (tasks) => tasks.length === 1);
    await page.close();

    // Decided elsewhere while the page is closed: the first file is written meanwhile.
    const [approval] = await apiAs<Array<{ id: string }>>(who.token, "GET", "/approvals?task_id=" + task!.id);
    await apiAs(who.token, "POST", "/approvals/" + approval!.id + "/decide", { decision: "approved" });
    await eventOf(who.token, task!.id, "patch_applied");
    page = await browser.context.newPage();
    await page.addInitScript(QUIET_DESKTOP_BRIDGE);
    await page.goto(service.url + "/workspace/");
    await input(page).waitFor(WAIT);
    await page.locator(".rd-tool-head", { hasText: ".html" }).first().waitFor({ ...WAIT, state: "attached" });
    await countIs(messages(page, "План работы"), 1);
    await countIs(messages(page, "🚀 Задача запущена"), 1);
    await page.close();
  });

  it("keeps an approval's buttons with the error when the decision fails, and decides on the next press", async () => {
    const who = await account("Проект");
    const page = await openDesktop(who, { autoExec: false });
    await type(page, "Сделай бота #approval");
    await page.locator(".rd-decision").first().waitFor(WAIT);
    let refused = 0;
    await page.route("**/decide", (route) => {
      refused++;
      return route.fulfill({ status: 502, body: "" });
    });
    await page.locator(".rd-decision-approve").click();
    await page.locator(".rd-decision-error", { hasText: "Решение не отправлено" }).waitFor(WAIT);
    assert.equal(refused, 3, "the decision is tried three times before the error shows");
    // The composer stays free: its stop button never stands for the decision.
    await page.locator(".chat-send-btn").waitFor(WAIT);
    await page.unroute("**/decide");
    await page.locator(".rd-decision-approve").click();
    await countIs(page.locator(".rd-decision-error"), 0);
    const [task] = await tasksWhen(who.token, (tasks) => tasks.length === 1);
    await eventOf(who.token, task!.id, "patch_applied");
    await page.close();
  });

  it("makes one task when the answer to its creation is lost, and keeps the text when nothing gets through", async () => {
    const who = await account("Проект");
    const page = await openDesktop(who, { autoExec: false });
    let tries = 0;
    const keys: string[] = [];
    await page.route("**/api/tasks", async (route) => {
      if (route.request().method() !== "POST") return route.continue();
      tries++;
      keys.push(route.request().headers()["idempotency-key"] ?? "");
      // The service acts, but its answer never reaches the page.
      if (tries === 1) {
        await route.fetch();
        return route.abort("connectionreset");
      }
      return route.continue();
    });
    await type(page, "Сделай бота #approval");
    await messages(page, "🚀 Задача запущена: Сделай бота").waitFor(WAIT);
    const tasks = await apiAs<unknown[]>(who.token, "GET", "/tasks");
    assert.equal(tasks.length, 1);
    assert.ok(keys[0]!.length >= 8 && keys.every((key) => key === keys[0]), "every try carries the same key");
    await countIs(messages(page, "🚀"), 1);
    await page.unroute("**/api/tasks");

    await page.locator(".chat-bar-stop").click();
    await messages(page, "⏹ Задача остановлена").waitFor(WAIT);
    await page.route("**/api/tasks", (route) => (route.request().method() === "POST" ? route.abort("connectionreset") : route.continue()));
    await type(page, "Второй запрос");
    await messages(page, "Нет связи с сервером").waitFor({ timeout: 30000 });
    assert.equal(await input(page).inputValue(), "Второй запрос");
    await page.close();
  });

  it("offers to run a failed task again and to resume a paused one", async () => {
    const who = await account("Проект");
    await fetch(service.url + "/dev/plan", { method: "POST", headers: { "Content-Type": "application/json" }, body: JSON.stringify({ email: who.email, plan_code: "free" }) });
    const page = await openDesktop(who, { autoExec: true });
    await type(page, "Напиши скрипт #fail");
    await messages(page, "❌ Задача завершилась с ошибкой").waitFor(WAIT);
    const again = page.waitForRequest((r) => r.url().endsWith("/api/tasks") && r.method() === "POST");
    await page.locator(".chat-ended-bar button", { hasText: "Запустить снова" }).click();
    assert.equal((await again).postDataJSON().prompt, "Напиши скрипт #fail");
    await countIs(messages(page, "🚀 Задача запущена: Напиши скрипт"), 2);
    await messages(page, "❌ Задача завершилась с ошибкой").nth(1).waitFor(WAIT);

    await type(page, "Большой проект #tokens=30000");
    await messages(page, "⏸").waitFor(WAIT);
    const resumed = page.waitForRequest((r) => /\/api\/tasks\/[^/]+\/resume$/.test(r.url()));
    await page.locator(".chat-status-bar button", { hasText: "Продолжить" }).click();
    await resumed;
    await page.close();
  });

  it("signs out with the person's projects and chats gone from the screen and the computer", async () => {
    const who = await account("Секретный проект");
    const page = await openDesktop(who, { autoExec: true });
    await type(page, "Что такое FastAPI?");
    await messages(page, "Вы спросили").waitFor(WAIT);
    await page.locator(".ws-header .ws-icon-btn[aria-label='Выйти']").click();
    await page.locator(".ws-sidebar").waitFor({ state: "detached", ...WAIT });
    const kept = await page.evaluate(() => Object.keys(localStorage).filter((key) => /^quorix_(chat_|project_id|rag_mode)/.test(key)));
    assert.deepEqual(kept, []);
    assert.equal(await page.getByText("Секретный проект").count(), 0);
    await page.close();
  });
});

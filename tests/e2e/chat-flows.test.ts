/**
 * The workspace chat in Chromium against the reference service: a task from typing to its done
 * notice, approvals, a question answered without a task, typing while a request is in flight,
 * stopping, and a reload in the middle of a task. The scripted agent is steered by the
 * directives in the task text (#approval, #steps=N); an approval holds a task still until the
 * test decides it, which is what makes the mid-task cases deterministic.
 */
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import type { Page } from "playwright-core";
import type { TestBrowser } from "./browser.ts";
import { serviceApi, type SiteService, startSiteAndBrowser, stopSiteAndBrowser } from "./account-harness.ts";
import { countIs, input, messages, statusBar, type } from "./chat-page.ts";

let service: SiteService;
let browser: TestBrowser;
let serial = 0;

const WAIT = { timeout: 20000 };
const QUEUE_PREFIX = "Дополнительная информация от пользователя — учти её при дальнейшей работе:";

before(async () => ({ service, browser } = await startSiteAndBrowser()));
after(() => stopSiteAndBrowser({ service, browser }));

function apiAs<T>(token: string, method: string, path: string, body?: unknown): Promise<T> {
  return serviceApi<T>(service, token, method, path, body);
}

/** A fresh account with one server project, signed in on a new page showing the workspace chat. */
async function openWorkspace(options: { autoExec: boolean }): Promise<{ page: Page; token: string }> {
  const token = await service.signIn(`chat-${Date.now()}-${++serial}@example.com`);
  await apiAs(token, "POST", "/projects", { name: "Демо" });
  const page = await browser.context.newPage();
  // Only the first load gets the settings; a reload must find what the page itself kept.
  await page.addInitScript(
    ([tok, auto]) => {
      if (sessionStorage.getItem("e2e_seeded")) return;
      sessionStorage.setItem("e2e_seeded", "1");
      localStorage.setItem("quorix_token", tok!);
      localStorage.setItem("quorix_auto_exec", auto!);
    },
    [token, options.autoExec ? "1" : "0"],
  );
  await page.goto(service.url + "/workspace/");
  await input(page).waitFor(WAIT);
  return { page, token };
}


describe("workspace chat", () => {
  it("runs a task from the typed line to the done notice, with plan, tool lines and one report", async () => {
    const { page, token } = await openWorkspace({ autoExec: true });
    const created = page.waitForRequest((r) => r.url().endsWith("/api/tasks") && r.method() === "POST");
    await type(page, "Напиши скрипт на python #steps=1");
    const body = (await created).postDataJSON() as Record<string, unknown>;
    assert.equal(body.title, "Напиши скрипт на python #steps=1");
    assert.equal(body.execution, "server");
    assert.equal(body.auto_exec, true);
    assert.equal(body.project_dir, null);
    assert.equal("model" in body, false);
    await messages(page, "🚀 Задача запущена: Напиши скрипт на python").waitFor(WAIT);
    await messages(page, "✅ Задача выполнена").waitFor(WAIT);

    await countIs(messages(page, "План работы"), 1);
    // Tool lines sit folded inside their group cards.
    await page.locator(".rd-tool-head", { hasText: "ls -la → exit 0" }).first().waitFor({ ...WAIT, state: "attached" });
    await page.locator(".rd-tool-head", { hasText: "napishi-skript-na-python.py" }).first().waitFor({ ...WAIT, state: "attached" });
    // The report streams and then arrives as an event: it shows once, with its footer.
    await countIs(messages(page, "Готово: Напиши скрипт на python"), 1);
    await messages(page, "Готово: Напиши скрипт на python").locator(".rd-report-footer").waitFor(WAIT);
    await countIs(statusBar(page), 0);
    const tasks = await apiAs<Array<{ status: string }>>(token, "GET", "/tasks");
    assert.deepEqual(tasks.map((task) => task.status), ["done"]);
    await page.close();
  });

  it("approves one file change and rejects the next", async () => {
    const { page } = await openWorkspace({ autoExec: false });
    await type(page, "Сделай страницу html #steps=2");
    const decisions = page.locator(".rd-decision");
    await decisions.first().waitFor(WAIT);
    await messages(page, "⚠️ Нужно ваше подтверждение").first().waitFor(WAIT);
    const decided = page.waitForRequest((r) => r.url().includes("/decide"));
    await page.locator(".rd-decision-approve").click();
    assert.deepEqual((await decided).postDataJSON(), { decision: "approved" });
    // The next step's approval may follow the decision at once: the first one reads as approved,
    // without buttons, and only the second one still asks.
    await countIs(page.locator(".rd-decided", { hasText: /^Одобрено в / }), 1);
    await countIs(messages(page, "⚠️ Нужно ваше подтверждение"), 1);
    await countIs(decisions, 1);
    const rejected = page.waitForRequest((r) => r.url().includes("/decide"));
    await decisions.locator(".rd-decision-btn:not(.rd-decision-approve)").click();
    assert.deepEqual((await rejected).postDataJSON(), { decision: "rejected" });
    await messages(page, "Изменения этого шага отклонены").waitFor(WAIT);
    await messages(page, "✅ Задача выполнена").waitFor(WAIT);
    await countIs(page.locator(".rd-decided", { hasText: /^Отклонено в / }), 1);
    await countIs(messages(page, "⚠️ Нужно ваше подтверждение"), 0);
    await countIs(decisions, 0);
    await page.close();
  });

  it("answers a question ending in “?” without starting a task", async () => {
    const { page, token } = await openWorkspace({ autoExec: true });
    const asked = page.waitForRequest((r) => r.url().endsWith("/api/chat"));
    await type(page, "Что такое FastAPI?  ");
    assert.deepEqual((await asked).postDataJSON(), { content: "Что такое FastAPI?", language: "ru" });
    await messages(page, "Вы спросили: «Что такое FastAPI?»").waitFor(WAIT);
    assert.deepEqual(await apiAs<unknown[]>(token, "GET", "/tasks"), []);
    await countIs(messages(page, "🚀"), 0);
    await countIs(statusBar(page), 0);
    await page.close();
  });

  it("queues what is typed while a request is in flight and sends it as one message afterwards", async () => {
    const { page } = await openWorkspace({ autoExec: false });
    await type(page, "Сделай лендинг #approval");
    await page.locator(".rd-decision").first().waitFor(WAIT);

    let release!: () => void;
    const held = new Promise<void>((resolve) => (release = resolve));
    const sent: Array<Record<string, unknown>> = [];
    await page.route("**/api/chat", async (route) => {
      sent.push(route.request().postDataJSON() as Record<string, unknown>);
      if (sent.length === 1) await held;
      await route.continue();
    });
    await type(page, "что дальше?");
    await page.locator(".chat-stop-btn").waitFor(WAIT);
    await type(page, "добавь форму");
    await type(page, "и кнопку");
    await countIs(page.locator(".rd-queued"), 2);
    assert.equal(sent.length, 1);
    release();

    await messages(page, "Принято. Учту это в задаче").first().waitFor(WAIT);
    await countIs(messages(page, "Принято. Учту это в задаче"), 2);
    assert.equal(sent.length, 2);
    assert.equal(sent[1]!.content, QUEUE_PREFIX + "\nдобавь форму\nи кнопку");
    assert.equal(sent[1]!.task_id, sent[0]!.task_id);
    assert.equal(typeof sent[0]!.task_id, "string");
    // The combined text is the chat's own: it is sent, not echoed.
    await countIs(page.locator(".rd-message-user", { hasText: QUEUE_PREFIX }), 0);
    await countIs(page.locator(".rd-queued"), 2);
    await page.close();
  });

  it("uploads the picked files, refusing one over 8 MiB, and tells the agents what arrived", async () => {
    const { page } = await openWorkspace({ autoExec: true });
    // Collected rather than awaited: handing an 8 MiB file to the page can outlast a request wait.
    const prompts: string[] = [];
    page.on("request", (r) => {
      if (r.url().endsWith("/api/tasks") && r.method() === "POST") prompts.push(String((r.postDataJSON() as Record<string, unknown>).prompt));
    });
    await page.locator(".chat-composer input[type=file]").setInputFiles([
      { name: "big.bin", mimeType: "application/octet-stream", buffer: Buffer.alloc(8388609) },
      { name: "notes.txt", mimeType: "text/plain", buffer: Buffer.from("hello") },
    ]);
    await messages(page, "big.bin: файл больше 8 МБ").waitFor(WAIT);
    await messages(page, "Файл: /workspace/").waitFor(WAIT);
    await messages(page, "🚀 Задача запущена").waitFor(WAIT);
    assert.equal(prompts.length, 1);
    assert.match(prompts[0]!, /^Пользователь загрузил в проект файл\(ы\): \/workspace\/[^ ]+\/notes\.txt \(5 B\)\. Осмотри их \(ls, file, head\) и выполни первую полезную команду\.$/);
    // The chat's own message to the agents is sent, not shown as the user's.
    await countIs(page.locator(".rd-message-user", { hasText: "Пользователь загрузил" }), 0);
    await page.close();
  });

  it("stops a running task from the status bar", async () => {
    const { page, token } = await openWorkspace({ autoExec: false });
    await type(page, "Сделай бота #approval");
    await page.locator(".rd-decision").first().waitFor(WAIT);
    const stop = page.locator(".chat-bar-stop");
    await stop.click();
    await messages(page, "⏹ Остановка запрошена").waitFor(WAIT);
    await messages(page, "⏹ Задача остановлена").waitFor(WAIT);
    await countIs(statusBar(page), 0);
    const tasks = await apiAs<Array<{ status: string }>>(token, "GET", "/tasks");
    assert.deepEqual(tasks.map((task) => task.status), ["cancelled"]);
    await page.close();
  });

  it("restores the chat and its running task after a reload without replaying old events", async () => {
    const { page } = await openWorkspace({ autoExec: false });
    await type(page, "Сделай сайт #steps=2");
    await page.locator(".rd-decision").first().waitFor(WAIT);
    await countIs(messages(page, "План работы"), 1);

    await page.reload();
    await input(page).waitFor(WAIT);
    await statusBar(page).waitFor(WAIT);
    // The waiting approval comes back from the service, once; the plan is not shown again.
    await page.locator(".rd-decision").first().waitFor(WAIT);
    await countIs(page.locator(".rd-decision"), 1);
    await countIs(messages(page, "План работы"), 1);
    await countIs(messages(page, "🚀 Задача запущена"), 1);

    await page.locator(".rd-decision-approve").click();
    await countIs(page.locator(".rd-decided"), 1);
    await countIs(page.locator(".rd-decision"), 1);
    await page.locator(".rd-decision-approve").click();
    await messages(page, "✅ Задача выполнена").waitFor(WAIT);
    await countIs(messages(page, "План работы"), 1);
    await countIs(messages(page, "Готово: Сделай сайт"), 1);
    await page.close();
  });
});

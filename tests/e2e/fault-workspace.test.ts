/**
 * The workspace over a bad line: Chromium talks to the reference service through a proxy that
 * injects gateway errors, connection resets, unanswered requests, WebSocket drops and a service
 * restart on the same database. Each case plays one fault as a person would meet it and checks
 * that nothing is lost, nothing is done twice, and the page says what is going on.
 */
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import type { Page } from "playwright-core";
import { QUIET_DESKTOP_BRIDGE } from "./fake-bridge.ts";
import { startFaultSite, type FaultSite } from "./fault-harness.ts";

let site: FaultSite;
let serial = 0;
const WAIT = { timeout: 30_000 };
const freshEmail = () => `fault-${Date.now()}-${++serial}@example.com`;

before(async () => {
  site = await startFaultSite();
});
after(() => site?.close());

/** A page of the workspace signed in as `token`, its storage written before the first load only. */
async function openWorkspace(token: string, options: { desktop?: boolean; init?: string; storage?: Record<string, string> } = {}): Promise<Page> {
  const page = await site.browser.context.newPage();
  if (options.desktop) await page.addInitScript(QUIET_DESKTOP_BRIDGE);
  if (options.init) await page.addInitScript(options.init);
  await page.addInitScript(
    ([value, extra]) => {
      if (sessionStorage.getItem("e2e_seeded")) return;
      sessionStorage.setItem("e2e_seeded", "1");
      localStorage.clear();
      localStorage.setItem("quorix_token", value as string);
      localStorage.setItem("quorix_onboarded", "true");
      for (const [key, item] of Object.entries(extra as Record<string, string>)) localStorage.setItem(key, item);
    },
    [token, options.storage ?? {}] as const,
  );
  await page.goto(site.proxy.url + "/workspace/");
  return page;
}

/** A fresh account with one project, its chat open; tasks ask before changes unless `autoExec`. */
async function chatPage(autoExec: boolean): Promise<{ page: Page; token: string; email: string }> {
  const email = freshEmail();
  const token = await site.signIn(email);
  await site.api(token, "POST", "/projects", { name: "Сбои" });
  const page = await openWorkspace(token, { storage: { quorix_auto_exec: autoExec ? "1" : "0" } });
  await page.locator(".ws-projects-btn", { hasText: "Сбои" }).waitFor(WAIT);
  return { page, token, email };
}

const input = (page: Page) => page.locator("textarea.chat-input");
/** Entries of the message list (messages, cards, notices) that hold `text`. */
const messages = (page: Page, text: string) => page.locator(".rd-column > *", { hasText: text });

async function type(page: Page, text: string): Promise<void> {
  await input(page).fill(text);
  await input(page).press("Enter");
}

/** Waits until exactly `count` entries of the message list hold `text`. */
async function messageCountIs(page: Page, text: string, count: number): Promise<void> {
  await page.waitForFunction(
    ([wanted, n]) => [...document.querySelectorAll(".rd-column > *")].filter((el) => (el.textContent ?? "").includes(wanted as string)).length === n,
    [text, count] as const,
    WAIT,
  );
}

describe("workspace against a failing service", () => {
  it("a browser workspace opened while the service is down says so quietly and fills in when it returns, without a reload", async () => {
    const token = await site.signIn(freshEmail());
    await site.api(token, "POST", "/projects", { name: "Устойчивый" });
    site.proxy.add({ path: /^\/api\//, fault: { kind: "status", status: 503 } });
    try {
      const page = await openWorkspace(token);
      const bar = page.locator(".offline-bar");
      await bar.waitFor(WAIT);
      assert.match(await bar.innerText(), /Сервис не отвечает — переподключаемся…/);
      // Unknown limits are a dash, not a "0 %" that reads as spent.
      const dock = page.locator(".limits-dock-text");
      assert.match(await dock.innerText(), /осталось —$/);
      // The bar is a strip, not a modal: the composer stays within reach under it.
      await page.locator("textarea").first().click({ trial: true });
      await page.evaluate(() => ((window as unknown as { __samePage: boolean }).__samePage = true));
      site.proxy.heal();
      await page.locator(".ws-projects-btn", { hasText: "Устойчивый" }).waitFor(WAIT);
      await bar.waitFor({ state: "detached", ...WAIT });
      await dock.filter({ hasText: /осталось \d+%$/ }).waitFor(WAIT);
      assert.equal(await page.evaluate(() => (window as unknown as { __samePage?: boolean }).__samePage), true, "no reload");
      await page.close();
    } finally {
      site.proxy.heal();
    }
  });

  it("the desktop overlay keeps trying through an outage, shows its error only after 10 s, and lifts by itself once the service is back", async () => {
    const token = await site.signIn(freshEmail());
    await site.api(token, "POST", "/projects", { name: "Терпеливый" });
    // Every phase the overlay shows, with the page's clock, from its first frame.
    const recordPhases = `window.__phases = [];
      new MutationObserver(() => {
        const phase = document.querySelector(".splash")?.getAttribute("data-phase") ?? "gone";
        if (window.__phases.at(-1)?.phase !== phase) window.__phases.push({ phase, at: performance.now() });
      }).observe(document, { subtree: true, childList: true, attributes: true, attributeFilter: ["data-phase"] });`;
    site.proxy.add({ path: /^\/api\//, fault: { kind: "reset-before" } });
    try {
      const page = await openWorkspace(token, { desktop: true, init: recordPhases });
      // A blip: the check fails at once, and the overlay asks again by itself.
      await site.proxy.waitForCount("GET", /^\/api\/auth\/me$/, 3);
      assert.equal(await page.locator(".splash[data-phase='error']").count(), 0, "no error within the patience");
      await page.locator(".splash[data-phase='error']").waitFor(WAIT);
      const phases = await page.evaluate(() => (window as unknown as { __phases: { phase: string; at: number }[] }).__phases);
      const error = phases.find((entry) => entry.phase === "error")!;
      assert.ok(error.at >= 9_500, `the error showed ${Math.round(error.at)} ms after the page started`);
      site.proxy.heal();
      await page.locator(".splash").waitFor({ state: "detached", ...WAIT });
      await page.locator(".ws-projects-btn, .ws-sidebar").first().waitFor(WAIT);
      await page.close();
    } finally {
      site.proxy.heal();
    }
  });

  it("the terminal says it lost its connection, holds keys typed meanwhile and sends them on return, and says when its shell is new", async () => {
    const token = await site.signIn(freshEmail());
    const page = await openWorkspace(token);
    const composer = page.locator("textarea").first();
    await composer.waitFor(WAIT);
    await composer.fill("/terminal");
    await composer.press("Enter");
    const chip = page.locator(".term-chip");
    await chip.filter({ hasText: "Подключено" }).waitFor(WAIT);
    const rows = page.locator(".term-area .xterm-rows");
    const shown = (text: string) => rows.filter({ hasText: text }).waitFor(WAIT);

    site.proxy.refuseSockets = true;
    site.proxy.dropSockets();
    await chip.filter({ hasText: "Нет связи" }).waitFor(WAIT);
    await shown("⚠ Связь с терминалом потеряна — переподключаемся");
    await page.locator(".term-area").click();
    await page.keyboard.type("echo held-$((40+2))");
    await page.keyboard.press("Enter");
    await shown("→ Ввод сохранён и будет отправлен, когда связь вернётся");
    const refused = site.proxy.count("WS", /^\/ws\/terminal$/);
    await site.proxy.waitForCount("WS", /^\/ws\/terminal$/, refused + 1);
    site.proxy.refuseSockets = false;
    await chip.filter({ hasText: "Подключено" }).waitFor(WAIT);
    await shown("held-42");

    await site.restart();
    await shown("⚠ Это новая оболочка: прежняя завершилась вместе с её процессами и переменными");
    await chip.filter({ hasText: "Подключено" }).waitFor(WAIT);
    await page.close();
  });

  it("one Enter makes one task when its POST is cut after the service acted, twice", async () => {
    const { page, token } = await chatPage(true);
    site.proxy.add({ method: "POST", path: /^\/api\/tasks$/, fault: { kind: "reset-after" }, times: 2 });
    try {
      await type(page, "Посчитай сумму чисел #steps=1");
      await messages(page, "🚀 Задача запущена: Посчитай сумму чисел").waitFor(WAIT);
      await messages(page, "✅ Задача выполнена").waitFor(WAIT);
      const tasks = await site.api<{ title: string }[]>(token, "GET", "/tasks");
      assert.deepEqual(tasks.map((task) => task.title), ["Посчитай сумму чисел #steps=1"]);
      assert.ok(site.proxy.seen.filter((entry) => entry.fault === "reset-after").length === 2, "both cuts happened");
      await messageCountIs(page, "🚀", 1);
      await page.close();
    } finally {
      site.proxy.heal();
    }
  });

  it("a decision that fails with 502 keeps its buttons with the error, and deciding again goes through once", async () => {
    const { page, token } = await chatPage(false);
    await type(page, "Сделай страницу html #steps=1");
    const approve = page.locator(".rd-decision-approve");
    await approve.waitFor(WAIT);
    site.proxy.add({ method: "POST", path: /\/decide$/, fault: { kind: "status", status: 502 } });
    try {
      await approve.click();
      await page.locator(".rd-decision-error").waitFor(WAIT);
      await page.locator(".rd-decision-approve:not([disabled])").waitFor(WAIT);
      site.proxy.heal();
      await approve.click();
      await page.locator(".rd-decision").waitFor({ state: "detached", ...WAIT });
      await messages(page, "✅ Задача выполнена").waitFor(WAIT);
      const [task] = await site.api<{ status: string }[]>(token, "GET", "/tasks");
      assert.equal(task!.status, "done");
      await page.close();
    } finally {
      site.proxy.heal();
    }
  });

  it("a task waiting through a service restart resumes: the stream reconnects and the report shows once", async () => {
    const { page } = await chatPage(false);
    await type(page, "Сделай сайт визитку #steps=1");
    await page.locator(".rd-decision-approve").waitFor(WAIT);
    const streams = site.proxy.count("WS", /^\/ws\/tasks\//);
    await site.restart();
    // The page notices the outage on its own polls, and the stream comes back on a new socket.
    await site.proxy.waitForCount("WS", /^\/ws\/tasks\//, streams + 1);
    await page.locator(".offline-bar").waitFor({ state: "detached", ...WAIT });
    await page.locator(".rd-decision-approve").click();
    await messages(page, "✅ Задача выполнена").waitFor(WAIT);
    await messageCountIs(page, "Готово: Сделай сайт визитку", 1);
    await page.close();
  });

  it("a task typed while the project list failed to load is not made outside a project; its text waits in the input", async () => {
    const token = await site.signIn(freshEmail());
    const project = await site.api<{ project_id: string }>(token, "POST", "/projects", { name: "Дом" });
    site.proxy.add({ method: "GET", path: /^\/api\/projects$/, fault: { kind: "status", status: 503 } });
    try {
      const page = await openWorkspace(token, { storage: { quorix_auto_exec: "1" } });
      await input(page).waitFor(WAIT);
      await site.proxy.waitForCount("GET", /^\/api\/projects$/, 1);
      await type(page, "Сделай калькулятор #steps=1");
      await messages(page, "Список проектов ещё не загружен").waitFor(WAIT);
      assert.equal(await input(page).inputValue(), "Сделай калькулятор #steps=1");
      assert.deepEqual(await site.api(token, "GET", "/tasks"), []);
      site.proxy.heal();
      await page.locator(".ws-projects-btn", { hasText: "Дом" }).waitFor(WAIT);
      assert.equal(await input(page).inputValue(), "Сделай калькулятор #steps=1", "the text follows into the project that loaded");
      await input(page).press("Enter");
      await messages(page, "🚀 Задача запущена: Сделай калькулятор").waitFor(WAIT);
      const tasks = await site.api<{ project_id: string | null }[]>(token, "GET", "/tasks");
      assert.deepEqual(tasks.map((task) => task.project_id), [project.project_id]);
      await page.close();
    } finally {
      site.proxy.heal();
    }
  });

  it("a session ended on the server sends the browser to sign in, and the draft is there after signing in again", async () => {
    const { page, token, email } = await chatPage(true);
    await input(page).fill("недописанная мысль");
    await site.api(token, "POST", "/auth/logout");
    // The next request the page makes (here the list load of a reload) meets the ended session.
    await page.reload();
    await page.waitForURL(/\/login\/?$/, WAIT);
    const again = await site.signIn(email);
    await page.evaluate((value) => localStorage.setItem("quorix_token", value), again);
    await page.goto(site.proxy.url + "/workspace/");
    await page.locator(".ws-projects-btn", { hasText: "Сбои" }).waitFor(WAIT);
    assert.equal(await input(page).inputValue(), "недописанная мысль");
    await page.close();
  });
});

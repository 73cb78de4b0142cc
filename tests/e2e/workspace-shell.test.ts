/**
 * The workspace page in Chromium against the reference service: the browser's token rule, and,
 * with a page-side stand-in for the desktop bridge, the desktop path: the start-up overlay, the
 * device sign-in approved by a second signed-in client, the welcome screen once, projects made
 * from a preset, the sidebar's rename, archive and delete, logout back to the sign-in panel, and
 * the header's language switch (the system's language at the first start, a switch without reload).
 */
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import type { Page } from "playwright-core";
import type { TestBrowser } from "./browser.ts";
import { serviceApi, type SiteService, startSiteAndBrowser, stopSiteAndBrowser } from "./account-harness.ts";
import { seriousAxeFindings } from "./axe-check.ts";
import { FAILING_UPDATE_CHECK } from "./fake-bridge.ts";

let service: SiteService;
let browser: TestBrowser;
let serial = 0;

const WAIT = { timeout: 20000 };

before(async () => ({ service, browser } = await startSiteAndBrowser()));
after(() => stopSiteAndBrowser({ service, browser }));

/** The desktop host's bridge as the page sees it; `open_external` calls are recorded for the test. */
const FAKE_BRIDGE = `window.__opened = [];
window.__QUORIX__ = {
  invoke: (command, args) => {
    if (command === "open_external") { window.__opened.push(args.url); return Promise.resolve(null); }
    return Promise.reject(new Error("not in this test"));
  },
  listen: () => () => {},
  appVersion: () => Promise.resolve("0.9.36"),
  checkUpdate: () => Promise.resolve(null),
  restart: () => Promise.resolve(),
};`;

function apiAs<T>(token: string, method: string, path: string, body?: unknown): Promise<T> {
  return serviceApi<T>(service, token, method, path, body);
}

const freshEmail = () => `ws-${Date.now()}-${++serial}@example.com`;

/** A new page; `storage` is written once, before the first load only. */
async function newPage(options: { desktop: boolean; storage?: Record<string, string> }): Promise<Page> {
  const page = await browser.context.newPage();
  if (options.desktop) await page.addInitScript(FAKE_BRIDGE);
  await page.addInitScript((items) => {
    if (sessionStorage.getItem("e2e_seeded")) return;
    sessionStorage.setItem("e2e_seeded", "1");
    localStorage.clear();
    for (const [key, value] of Object.entries(items)) localStorage.setItem(key, value);
  }, options.storage ?? {});
  return page;
}

/** Serious accessibility findings in the workspace's own screens; the frame's update prompt is not one of them. */
async function workspaceAxeFindings(page: Page) {
  return (await seriousAxeFindings(page))
    .map((finding) => ({ ...finding, nodes: finding.nodes.filter((node) => !node.startsWith(".update-")) }))
    .filter((finding) => finding.nodes.length > 0);
}

/** A desktop page already signed in and past the welcome screen, showing the working screen. */
async function desktopWorkspace(token: string, theme = "dark"): Promise<Page> {
  const page = await newPage({ desktop: true, storage: { quorix_token: token, quorix_onboarded: "true", quorix_theme: theme } });
  await page.goto(service.url + "/workspace/");
  await page.locator(".ws-sidebar").waitFor(WAIT);
  await page.locator(".splash").waitFor({ state: "detached", ...WAIT });
  return page;
}

describe("workspace in a browser", () => {
  it("sends a visitor without a session to the sign-in page", async () => {
    const page = await newPage({ desktop: false });
    await page.goto(service.url + "/workspace/");
    await page.waitForURL(/\/login\/?$/, WAIT);
    await page.close();
  });

  it("opens the working screen at once with a token: header, sidebar and chat, no overlay", async () => {
    const token = await service.signIn(freshEmail());
    await apiAs(token, "POST", "/projects", { name: "Браузерный" });
    const page = await newPage({ desktop: false, storage: { quorix_token: token } });
    await page.goto(service.url + "/workspace/");
    await page.locator(".ws-projects-btn", { hasText: "Браузерный" }).waitFor(WAIT);
    assert.equal(await page.locator(".splash").count(), 0);
    await page.locator(".ws-sidebar", { hasText: "Браузерный" }).waitFor(WAIT);
    assert.equal(await page.locator(".welcome").count(), 0);
    await page.close();
  });
});

describe("workspace on the desktop", () => {
  it("keeps the update line over the sidebar's foot in one line, and out of the way without the sidebar", async () => {
    const token = await service.signIn(freshEmail());
    await apiAs(token, "POST", "/projects", { name: "Обновления" });
    const page = await newPage({ desktop: true, storage: { quorix_token: token, quorix_onboarded: "true" } });
    // A failed check: its status is the longest text the line shows.
    await page.addInitScript(FAILING_UPDATE_CHECK);
    await page.setViewportSize({ width: 1024, height: 768 });
    await page.goto(service.url + "/workspace/");
    const status = page.locator(".update-status");
    await status.waitFor(WAIT);
    const bar = (await page.locator(".update-bar").boundingBox())!;
    const sidebar = (await page.locator(".ws-sidebar").boundingBox())!;
    assert.ok(bar.x + bar.width <= sidebar.x + sidebar.width, `the line ends at ${bar.x + bar.width}, the sidebar at ${sidebar.x + sidebar.width}`);
    const line = (await status.boundingBox())!;
    assert.ok(line.height < 20, `one line, not ${line.height} px`);
    assert.match((await status.getAttribute("title")) ?? "", /^Не удалось проверить обновления: update check failed: connection refused/);

    await page.getByRole("button", { name: "Показать или скрыть боковую панель" }).click();
    await page.locator(".ws-sidebar").waitFor({ state: "detached", ...WAIT });
    assert.equal(await page.locator(".update-bar").isVisible(), false);
    await page.close();
  });

  it("shows the overlay's error phase when the session check fails, and a retry recovers", async () => {
    const token = await service.signIn(freshEmail());
    const page = await newPage({ desktop: true, storage: { quorix_token: token, quorix_onboarded: "true" } });
    let failing = true;
    await page.route("**/api/auth/me", (route) =>
      failing ? route.fulfill({ status: 500, contentType: "application/json", body: '{"detail":"down"}' }) : route.continue(),
    );
    await page.goto(service.url + "/workspace/");
    await page.locator(".splash[data-phase='error']").waitFor(WAIT);
    assert.match(await page.locator(".splash-phase").innerText(), /Не удалось подключиться/);
    failing = false;
    await page.getByRole("button", { name: "Повторить" }).click();
    await page.locator(".splash").waitFor({ state: "detached", ...WAIT });
    await page.locator(".ws-sidebar").waitFor(WAIT);
    await page.close();
  });

  it("holds the overlay in its projects phase while the list loads, then fades it out", async () => {
    const token = await service.signIn(freshEmail());
    const page = await newPage({ desktop: true, storage: { quorix_token: token, quorix_onboarded: "true" } });
    let release!: () => void;
    const released = new Promise<void>((resolve) => (release = resolve));
    await page.route("**/api/projects", async (route) => {
      await released;
      await route.continue();
    });
    await page.goto(service.url + "/workspace/");
    await page.locator(".splash[data-phase='projects']").waitFor(WAIT);
    assert.equal(await page.locator(".splash-bar-fill").evaluate((el) => (el as HTMLElement).style.width), "55%");
    assert.equal(await page.locator(".splash-phase").innerText(), "Загружаем проекты…");
    release();
    await page.locator(".splash").waitFor({ state: "detached", ...WAIT });
    await page.locator(".ws-sidebar").waitFor(WAIT);
    await page.close();
  });

  it("signs in by device approved elsewhere, greets once, and logs out back to the panel without a reload", async () => {
    const token = await service.signIn(freshEmail());
    const page = await newPage({ desktop: true });
    await page.goto(service.url + "/workspace/");
    // No session: the overlay runs to 95 % and fades away over the sign-in panel.
    const code = page.locator(".ws-device-code");
    await code.waitFor(WAIT);
    await page.locator(".splash").waitFor({ state: "detached", ...WAIT });
    const userCode = (await code.innerText()).trim();
    assert.deepEqual(await workspaceAxeFindings(page), []);

    await page.getByRole("button", { name: "Открыть сайт для входа" }).click();
    const opened = await page.evaluate(() => (window as unknown as { __opened: string[] }).__opened);
    assert.deepEqual(opened, [`${service.url}/auth/device?uc=${encodeURIComponent(userCode)}`]);

    // Dismissing leaves one button that brings the panel back.
    await page.getByRole("button", { name: "Отмена" }).click();
    await page.locator(".ws-signin-card", { hasText: "Войдите, чтобы открыть проекты" }).waitFor(WAIT);
    await page.getByRole("button", { name: "Войти", exact: true }).click();
    await page.locator(".ws-device-code").waitFor(WAIT);
    const secondCode = (await page.locator(".ws-device-code").innerText()).trim();

    await page.evaluate(() => ((window as unknown as { __marker: number }).__marker = 1));
    await apiAs(token, "POST", `/auth/device/${encodeURIComponent(secondCode)}/approve?decision=authorize`, {});
    const heading = page.locator(".welcome h1");
    await heading.waitFor(WAIT);
    // Colours are judged once the pieces have finished rising into place.
    await page.locator(".welcome").evaluate((el) => Promise.all(el.getAnimations({ subtree: true }).map((a) => a.finished)));
    assert.deepEqual(await workspaceAxeFindings(page), []);
    const me = await apiAs<{ display_name: string }>(token, "GET", "/auth/me");
    assert.equal(await heading.innerText(), `Привет, ${me.display_name}!`);
    await page.getByRole("button", { name: "Начать работу" }).click();
    await page.locator(".welcome").waitFor({ state: "detached", ...WAIT });
    assert.equal(await page.evaluate(() => localStorage.getItem("quorix_onboarded")), "true");

    await page.reload();
    await page.locator(".ws-sidebar").waitFor(WAIT);
    await page.locator(".splash").waitFor({ state: "detached", ...WAIT });
    assert.equal(await page.locator(".welcome").count(), 0);

    await page.evaluate(() => ((window as unknown as { __marker: number }).__marker = 2));
    await page.getByRole("button", { name: "Выйти" }).click();
    await page.locator(".ws-device-code").waitFor(WAIT);
    assert.equal(await page.evaluate(() => (window as unknown as { __marker?: number }).__marker), 2);
    assert.equal(await page.evaluate(() => localStorage.getItem("quorix_token")), null);
    await page.close();
  });

  it("makes a project from a preset current, and keeps it current across a reload", async () => {
    const token = await service.signIn(freshEmail());
    await apiAs(token, "POST", "/projects", { name: "Старый" });
    const page = await desktopWorkspace(token);
    await page.locator(".ws-projects-btn", { hasText: "Старый" }).waitFor(WAIT);

    await page.getByRole("button", { name: "Новый проект" }).first().click();
    const dialog = page.getByRole("dialog", { name: "Новый проект" });
    const preset = dialog.getByRole("radio").nth(1);
    await preset.waitFor(WAIT);
    const presetName = (await preset.locator(".ws-preset-name").innerText()).trim();
    assert.deepEqual(await workspaceAxeFindings(page), []);
    await preset.click();
    await dialog.getByRole("button", { name: "Новый проект" }).click();
    await dialog.waitFor({ state: "detached", ...WAIT });
    await page.locator(".ws-projects-btn", { hasText: presetName }).waitFor(WAIT);

    await page.reload();
    await page.locator(".ws-projects-btn", { hasText: presetName }).waitFor(WAIT);
    const projects = await apiAs<{ name: string; preset_slug: string | null }[]>(token, "GET", "/projects");
    assert.deepEqual(projects.map((p) => p.name).sort(), [presetName, "Старый"].sort());
    await page.close();
  });

  it("renames, archives and deletes from the sidebar's item menu", async () => {
    const token = await service.signIn(freshEmail());
    const keep = await apiAs<{ project_id: string; project_dir: string }>(token, "POST", "/projects", { name: "Первый" });
    await apiAs(token, "POST", "/projects", { name: "Второй" });
    await apiAs(token, "POST", "/tasks", { title: "Чат первого", prompt: "привет", project_id: keep.project_id, project_dir: keep.project_dir, levels: [] });
    const page = await desktopWorkspace(token, "light");
    const sidebar = page.locator(".ws-sidebar");
    const row = (name: string) => sidebar.locator(".ws-project-row", { hasText: name });

    // Rename: blanks only change nothing; a real name is sent and shown after the reload.
    await row("Первый").getByRole("button", { name: "Переименовать" }).click();
    await page.getByRole("menuitem", { name: "Переименовать" }).click();
    const field = sidebar.locator("input.ws-rename");
    await field.fill("   ");
    await field.press("Enter");
    await row("Первый").waitFor(WAIT);
    await row("Первый").getByRole("button", { name: "Переименовать" }).click();
    await page.getByRole("menuitem", { name: "Переименовать" }).click();
    await sidebar.locator("input.ws-rename").fill("Главный");
    await sidebar.locator("input.ws-rename").press("Enter");
    await row("Главный").waitFor(WAIT);

    // The chat is listed under its project once expanded; archiving it takes it off the list.
    await row("Главный").locator(".ws-project-btn").click();
    const chat = sidebar.locator(".ws-chat-row", { hasText: "Чат первого" });
    await chat.waitFor(WAIT);
    assert.deepEqual(await workspaceAxeFindings(page), []);
    await chat.getByRole("button", { name: "В архив" }).click();
    await page.getByRole("menuitem", { name: "В архив" }).click();
    await chat.waitFor({ state: "detached", ...WAIT });

    // Delete asks first; cancelling keeps the project, confirming removes it.
    await row("Второй").getByRole("button", { name: "Переименовать" }).click();
    await page.getByRole("menuitem", { name: "Удалить" }).click();
    const confirm = page.getByRole("alertdialog");
    assert.equal(await confirm.getAttribute("aria-label"), "Удалить проект «Второй» вместе со всеми чатами?");
    await confirm.getByRole("button", { name: "Отмена" }).click();
    await confirm.waitFor({ state: "detached", ...WAIT });
    assert.equal(await row("Второй").count(), 1);
    await row("Второй").getByRole("button", { name: "Переименовать" }).click();
    await page.getByRole("menuitem", { name: "Удалить" }).click();
    await page.getByRole("alertdialog").getByRole("button", { name: "Удалить" }).click();
    await row("Второй").waitFor({ state: "detached", ...WAIT });

    const projects = await apiAs<{ name: string }[]>(token, "GET", "/projects");
    assert.deepEqual(projects.map((p) => p.name), ["Главный"]);
    await page.close();
  });
});

describe("workspace language", () => {
  /** Cyrillic letters in the working screen's header, sidebar and main area. */
  const russianWords = (page: Page) =>
    page.evaluate(() =>
      [...document.querySelectorAll(".ws-header, .ws-sidebar, .ws-main")]
        .map((element) => (element as HTMLElement).innerText)
        .join("\n")
        .match(/[А-Яа-яЁё]+/g) ?? [],
    );

  it("starts in the system's English until chosen, switches every text at once, and remembers the choice", async () => {
    const token = await service.signIn(freshEmail());
    await apiAs(token, "POST", "/projects", { name: "Atlas" });
    const page = await newPage({ desktop: true, storage: { quorix_token: token, quorix_onboarded: "true" } });
    // This page's system speaks English (the browser's own languages, as a system's settings give them).
    const devtools = await browser.context.newCDPSession(page);
    await devtools.send("Emulation.setUserAgentOverride", { userAgent: await page.evaluate(() => navigator.userAgent), acceptLanguage: "en-US,en" });
    await page.goto(service.url + "/workspace/");
    await page.locator(".ws-sidebar").waitFor(WAIT);
    await page.getByRole("button", { name: "Sign out" }).waitFor(WAIT);
    assert.equal(await page.locator("html").getAttribute("lang"), "en");
    assert.deepEqual(await russianWords(page), []);
    // Following the system is not a choice: nothing is stored until the person picks a language.
    assert.equal(await page.evaluate(() => localStorage.getItem("quorix_locale")), null);

    await page.evaluate(() => ((window as unknown as { __marker: number }).__marker = 1));
    const switcher = page.getByRole("group", { name: "Interface language" });
    await switcher.getByRole("button", { name: "ru" }).click();
    await page.getByRole("button", { name: "Выйти" }).waitFor(WAIT);
    assert.equal(await page.locator("html").getAttribute("lang"), "ru");
    assert.equal(await page.getByRole("group", { name: "Язык интерфейса" }).getByRole("button", { name: "ru" }).getAttribute("aria-pressed"), "true");
    assert.equal(await page.evaluate(() => (window as unknown as { __marker?: number }).__marker), 1, "switched without a reload");

    await page.getByRole("group", { name: "Язык интерфейса" }).getByRole("button", { name: "en" }).click();
    await page.getByRole("button", { name: "Sign out" }).waitFor(WAIT);
    assert.deepEqual(await russianWords(page), []);
    await switcher.getByRole("button", { name: "ru" }).click();

    // The choice outlives a reload, though the system still speaks English.
    await page.reload();
    await page.getByRole("button", { name: "Выйти" }).waitFor(WAIT);
    assert.equal(await page.evaluate(() => localStorage.getItem("quorix_locale")), "ru");
    await page.close();
  });
});

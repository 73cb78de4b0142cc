/**
 * Every screen speaks one language. In English, no Russian word may show outside the person's own
 * data (their messages, file names, code) and the language switch's "Русский", and a count of one
 * never takes a plural noun ("1 files"). In Russian, no English word may show outside code,
 * commands and the person's data, apart from product and technology names. The sweep covers the
 * site's routes, the workspace after a finished task, each of its panels and dialogs (with the
 * editor's own file dialogs and the chat's commands), and the project map.
 */
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import type { Page } from "playwright-core";
import type { TestBrowser } from "./browser.ts";
import { type SiteService, startSiteAndBrowser, stopSiteAndBrowser } from "./account-harness.ts";
import { makeGitProject, runTask, type MapProject } from "./map-fixture.ts";
import { QUIET_DESKTOP_BRIDGE } from "./fake-bridge.ts";

type Locale = "ru" | "en";

const WAIT = { timeout: 30000 };
const SITE_ROUTES = ["/", "/login", "/register", "/auth/device", "/auth/device?uc=ABCD-EFGH", "/partners", "/payment/result", "/legal/terms", "/legal/privacy", "/no-such-page"];

/**
 * Names a Russian screen may show in Latin letters: the product and its models, the technologies
 * and programs it names, keys, file types and git's first branch. Anything else in Latin letters
 * on a Russian screen is a leftover.
 */
const LATIN_NAMES = new Set(
  (
    "QUORIX Quorix AI RAG Markdown CodeMirror FastAPI React Vite Telegram Discord Next.js Next js Node.js Node Python Windows macOS Linux " +
    "Ubuntu ubuntu pty Ctrl Shift Alt Enter Esc Tab PNG SVG JSON git GitHub bash Smart Router Inline API REST PWA Apple Google Android iOS " +
    "WebSocket SQLite Docker npm pip Vue Go Rust Java TypeScript JavaScript HTML CSS UX UI ID OK SSH URL HTTPS MCP PDF Chrome Safari " +
    "Firefox Edge iPhone iPad main cookie Cookie Coder cat python python3 pytest node aiogram RPC JVM SQL Kotlin Swift Flutter " +
    "Native ETL CSV DevOps Dockerfile compose Kubernetes README"
  ).split(" "),
);

/** Plural nouns a count of one must not take in English. */
const ONE_WITH_PLURAL = /(?<![\d.,])\b1\s(files|commits|lines|folders|agents|projects|chats|tokens|characters|steps|minutes|seconds|messages|changes|categories|tasks|days|hours)\b/g;

/**
 * One person per language, whose own data (project, tasks, commits) is written in that language,
 * as a person using it would write; the scripted agent answers in the language of the task.
 */
const PEOPLE = {
  en: { project: "Tea shop", task: "Landing page for the shop", prompt: "Write a python script #steps=1" },
  ru: { project: "Чайная лавка", task: "Лендинг для лавки", prompt: "Напиши скрипт на питоне #steps=1" },
} as const;

let service: SiteService;
let browser: TestBrowser;
const tokens: Partial<Record<Locale, string>> = {};
const projects: Partial<Record<Locale, MapProject>> = {};

before(async () => {
  ({ service, browser } = await startSiteAndBrowser());
  for (const locale of ["en", "ru"] as const) {
    const token = await service.signIn(`${locale}${Date.now()}@example.com`);
    tokens[locale] = token;
    projects[locale] = await makeGitProject(service, token, PEOPLE[locale].project);
    await runTask(service, token, projects[locale]!.id, PEOPLE[locale].task);
  }
});
after(() => stopSiteAndBrowser({ service, browser }));

/** A fresh page in `locale` with `token` signed in (or none), the desktop bridge when asked. */
async function openIn(locale: Locale, options: { signedIn: boolean; desktop?: boolean }): Promise<Page> {
  const page = await browser.context.newPage();
  await page.setViewportSize({ width: 1440, height: 900 });
  await page.emulateMedia({ reducedMotion: "reduce" });
  if (options.desktop) await page.addInitScript(QUIET_DESKTOP_BRIDGE);
  await page.addInitScript(
    ([l, tok]) => {
      localStorage.setItem("quorix_locale", l!);
      localStorage.setItem("quorix_onboarded", "true");
      localStorage.setItem("quorix_auto_exec", "1");
      if (tok) localStorage.setItem("quorix_token", tok);
      else localStorage.removeItem("quorix_token");
    },
    [locale, options.signedIn ? tokens[locale]! : ""],
  );
  return page;
}

/**
 * The visible text of the page without the person's data: their messages, code, commands, file
 * names in the editor and terminal, and what they typed into fields.
 */
async function screenText(page: Page): Promise<string> {
  return page.evaluate(() => {
    const skip = "code, pre, kbd, samp, textarea, input, script, style, .cm-editor, .xterm, .rd-message-user, .ws-project-btn, .ws-chat-btn, .rd-tool-head, .rd-tool-kind, .rd-code, .am-drawing text, .hero-console, .map-commit-row .map-row-main, .map-row-sub, .fe-row-line, .fe-tab, .fe-path, .fe-place-folder, [translate='no']";
    const parts: string[] = [];
    const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
    for (let node = walker.nextNode(); node; node = walker.nextNode()) {
      const parent = node.parentElement;
      if (!parent || parent.closest(skip)) continue;
      const box = parent.getBoundingClientRect();
      if (box.width === 0 && box.height === 0) continue;
      parts.push(node.textContent ?? "");
    }
    for (const el of document.querySelectorAll("[aria-label], [title], [placeholder]")) {
      if (el.closest(skip)) continue;
      for (const name of ["aria-label", "title", "placeholder"]) {
        const value = el.getAttribute(name);
        if (value) parts.push(value);
      }
    }
    return parts.join("\n");
  });
}

/** What is wrong with a screen's text in `locale`, each fault with its line; empty when it is right. */
function faults(text: string, locale: Locale): string[] {
  const found: string[] = [];
  for (const line of text.split("\n")) {
    if (locale === "en") {
      for (const word of line.match(/[А-Яа-яЁё]+/g) ?? []) if (word !== "Русский") found.push(`Russian "${word}" in: ${line.trim()}`);
      for (const m of line.matchAll(ONE_WITH_PLURAL)) found.push(`"${m[0]}" in: ${line.trim()}`);
      continue;
    }
    // Commands ("$ cat a.txt", a bot's "!ping"), addresses, paths, file names and codes are data, not words.
    const words =
      line
        .replace(/\$ .*$|(?<!\S)![a-z]+\b|\S+@\S+|\b[A-Z0-9]{4}(?:-[A-Z0-9]{4})?\b|https?:\/\/\S+|\S*[/\\]\S*|\S+\.(?:py|md|ts|js|html|css|json|txt|com|ru|org|net|example)\b/g, " ")
        .match(/[A-Za-z][A-Za-z.]*[A-Za-z]/g) ?? [];
    for (const word of words) {
      if (word.length >= 3 && !LATIN_NAMES.has(word) && !/^v?\d/.test(word)) found.push(`English "${word}" in: ${line.trim()}`);
    }
  }
  return found;
}

async function assertScreen(page: Page, locale: Locale, where: string, only?: string): Promise<void> {
  await page.waitForFunction((l) => document.documentElement.lang === l, locale);
  // The person's own task text, wherever a title repeats it, is theirs (in either language, for a
  // screen whose language was switched after they wrote).
  let text = only ? (await page.locator(only).allInnerTexts()).join("\n") : await screenText(page);
  for (const own of [PEOPLE.en.prompt, PEOPLE.en.task, PEOPLE.ru.prompt, PEOPLE.ru.task]) text = text.split(own).join(" ");
  const found = [...new Set(faults(text, locale))];
  assert.deepEqual(found, [], `${where} in ${locale}`);
}

for (const locale of ["en", "ru"] as const) {
  describe(`every screen in ${locale === "en" ? "English" : "Russian"}`, () => {
    it("site routes, signed out", async () => {
      const page = await openIn(locale, { signedIn: false });
      try {
        for (const path of SITE_ROUTES) {
          await page.goto(service.url + path);
          await page.locator("#app *").first().waitFor(WAIT);
          await page.getByRole("heading").first().waitFor(WAIT);
          await assertScreen(page, locale, path);
        }
      } finally {
        await page.close();
      }
    });

    it("the requisites page outside the operator's own details", async () => {
      const page = await openIn(locale, { signedIn: false });
      try {
        await page.goto(service.url + "/requisites");
        await page.getByRole("heading", { level: 1 }).waitFor(WAIT);
        // The operator's details (name, address, numbers) are shown as the operator wrote them.
        await page.evaluate(() => document.querySelectorAll(".requisites dd").forEach((dd) => dd.remove()));
        await assertScreen(page, locale, "/requisites");
      } finally {
        await page.close();
      }
    });

    it("the workspace after a finished task and its help panel, every section open", async () => {
      const page = await openIn(locale, { signedIn: true, desktop: true });
      try {
        await page.goto(service.url + "/workspace/");
        const input = page.locator("textarea.chat-input");
        await input.waitFor(WAIT);
        await page.locator(".ws-project-btn", { hasText: PEOPLE[locale].project }).first().click();
        await input.fill(PEOPLE[locale].prompt);
        await input.press("Enter");
        await page.locator(".rd-column > *", { hasText: "✅" }).first().waitFor(WAIT);
        await assertScreen(page, locale, "workspace after a finished task");

        await input.fill("/help");
        await input.press("Enter");
        await page.locator(".help-sections, .help-roadmap").first().waitFor(WAIT);
        for (const head of await page.locator(".help-section-head").all()) {
          await head.click();
          await assertScreen(page, locale, "help panel");
        }
        await page.keyboard.press("Escape");
      } finally {
        await page.close();
      }
    });

    it("each panel and dialog of the workspace", async () => {
      const page = await openIn(locale, { signedIn: true, desktop: true });
      try {
        await page.goto(service.url + "/workspace/");
        const input = page.locator("textarea.chat-input");
        await input.waitFor(WAIT);
        await page.locator(".ws-project-btn", { hasText: PEOPLE[locale].project }).first().click();
        // A finished task of its own, whose notices the language switch at the end must turn.
        await input.fill(PEOPLE[locale].prompt);
        await input.press("Enter");
        await page.locator(".rd-column > *", { hasText: "✅" }).first().waitFor(WAIT);
        const dialogs = page.locator('[role="dialog"]:visible');
        /** Opens something with `open`, checks the screen once `shown` is there, and closes it again. */
        const sweep = async (where: string, open: () => Promise<void>, shown = '[role="dialog"]') => {
          await open();
          await page.locator(shown).first().waitFor(WAIT);
          // What the dialog loads from the service has come once nothing says it is loading.
          await page.waitForFunction(() => !document.querySelector('[role="dialog"] [aria-busy="true"], [role="dialog"] .spinner'), undefined, WAIT);
          await assertScreen(page, locale, where);
          // A tool panel closes by its ✕ (the terminal keeps Escape for the program in it), a dialog by Escape.
          for (let tries = 0; tries < 3 && (await dialogs.count()) > 0; tries++) {
            if (tries === 0) await page.evaluate(() => document.querySelector<HTMLElement>(".panel-modal .panel-modal-x")?.click());
            else await page.keyboard.press("Escape");
          }
          const closed = await page
            .waitForFunction(() => [...document.querySelectorAll('[role="dialog"]')].every((d) => d.getClientRects().length === 0), undefined, WAIT)
            .then(() => true, () => false);
          assert.ok(closed, `${where}: it closes (${await dialogs.evaluateAll((open) => open.map((d) => d.className).join(", "))})`);
        };
        const fromPalette = (id: string) => async () => {
          await page.keyboard.press("Control+K");
          await page.locator(`#palette-row-${id}`).click();
        };
        for (const id of ["new-project", "editor", "terminal", "create", "agents", "timeline", "stats", "applied"]) await sweep(`palette: ${id}`, fromPalette(id));
        await sweep("palette", async () => page.keyboard.press("Control+K"));
        // The editor's own dialogs: quick open, search in files and a new file's name.
        for (const id of ["file-open", "file-search", "file-new"]) await sweep(`editor: ${id}`, fromPalette(id));
        await sweep("projects menu", () => page.locator(".ws-projects-btn").click(), ".ws-projects-anchor [role='menu'], .ws-projects-anchor [role='dialog'], .ws-projects-anchor ul");
        await sweep("limits", () => page.locator(".ws-plan-chip").click());
        await sweep("archive", () => page.locator(".ws-side-small").nth(0).click());
        await sweep("integrations", () => page.locator(".ws-side-small").nth(1).click());
        // The chat's own notices ("unknown command", the task's start and end) follow a switch of
        // language, as the person's own words stay as they were written.
        await input.fill("/nosuchcommand");
        await input.press("Enter");
        await page.locator(".rd-column > *", { hasText: "❓" }).first().waitFor(WAIT);
        await assertScreen(page, locale, "chat after an unknown command");
        const other: Locale = locale === "en" ? "ru" : "en";
        await page.locator(`.ws-lang .lang-btn:not(.lang-current)`).click();
        // What the agent said stays in the language it was said in; the chat's own notices turn.
        await assertScreen(page, other, "the chat's notices after switching the language", ".rd-message-system");
        // Back again: the choice also goes to the service, whose own texts (the map's feed) follow it.
        await page.locator(`.ws-lang .lang-btn:not(.lang-current)`).click();
        await page.waitForFunction((l) => document.documentElement.lang === l, locale);
      } finally {
        await page.close();
      }
    });

    it("the project map with its feed and counts", async () => {
      const page = await openIn(locale, { signedIn: true });
      try {
        await page.goto(service.url + "/map/");
        await page.locator("svg.am-drawing").waitFor(WAIT);
        await page.locator(".map-legend").waitFor(WAIT);
        await assertScreen(page, locale, "map");
      } finally {
        await page.close();
      }
    });
  });
}

/**
 * Every account and information page in both languages and both looks: no control or heading is
 * left without text (a key missing from a dictionary yields the empty text), no placeholder is
 * left unfilled, English pages carry no Russian, the look is the one chosen, `<html lang>` says
 * the chosen language, and axe-core finds nothing serious or critical.
 */
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import type { TestBrowser } from "./browser.ts";
import { type SiteService, startSiteAndBrowser, stopSiteAndBrowser } from "./account-harness.ts";
import { seriousAxeFindings } from "./axe-check.ts";

const PAGES = ["/", "/login", "/register", "/auth/device", "/auth/device?uc=ABCD-EFGH", "/requisites", "/legal/terms", "/legal/privacy", "/no-such-page"];
/** The operator's details are published in Russian only. */
const RUSSIAN_ONLY = new Set(["/requisites"]);
const BACKGROUND = { dark: "rgb(15, 15, 35)", light: "rgb(255, 255, 255)" };

let service: SiteService;
let browser: TestBrowser;

before(async () => ({ service, browser } = await startSiteAndBrowser()));
after(() => stopSiteAndBrowser({ service, browser }));

describe("pages in both languages and looks", () => {
  for (const locale of ["ru", "en"] as const) {
    for (const theme of ["dark", "light"] as const) {
      it(`${locale}, ${theme}`, async () => {
        const page = await browser.context.newPage();
        try {
          // Without motion the landing's sections are in place at once, not fading in under the check.
          await page.emulateMedia({ reducedMotion: "reduce" });
          await page.addInitScript(
            ([l, th]) => {
              localStorage.setItem("quorix_locale", l!);
              localStorage.setItem("quorix_theme", th!);
            },
            [locale, theme],
          );
          for (const path of PAGES) {
            await page.goto(service.url + path);
            await page.waitForFunction((th) => document.documentElement.getAttribute("data-theme") === th, theme);
            await page.getByRole("heading", { level: 1 }).first().waitFor();
            // The stored language applies right after the first draw (also on pages without the
            // header's switch, such as "not found"), and <html lang> follows it.
            await page.waitForFunction((l) => document.documentElement.lang === l, locale);
            const report = await page.evaluate(() => {
              const empty: string[] = [];
              for (const el of document.querySelectorAll("#app a, #app button, #app h1, #app h2, #app h3, #app label, #app p, #app li")) {
                const box = (el as HTMLElement).getBoundingClientRect();
                if (box.width === 0 && box.height === 0) continue;
                const named = el.textContent!.trim() !== "" || el.getAttribute("aria-label") || el.querySelector("svg, img, input");
                if (!named) empty.push(el.outerHTML.slice(0, 120));
              }
              const text = document.body.innerText;
              return {
                empty,
                leftovers: text.match(/\{[a-z]+\}|undefined|NaN/g) ?? [],
                cyrillic: text.match(/[А-Яа-яЁё]+/g) ?? [],
                background: getComputedStyle(document.body).backgroundColor,
              };
            });
            assert.deepEqual(report.empty, [], `${path}: elements without text`);
            assert.deepEqual(report.leftovers, [], `${path}: unfilled or broken values`);
            if (locale === "en" && !RUSSIAN_ONLY.has(path)) assert.deepEqual(report.cyrillic, [], `${path}: Russian words on an English page`);
            if (locale === "ru") assert.ok(report.cyrillic.length > 5, `${path}: Russian page without Russian`);
            assert.equal(report.background, BACKGROUND[theme], `${path}: background`);
            assert.deepEqual(await seriousAxeFindings(page), [], `${path}: accessibility`);
          }
        } finally {
          await page.close();
        }
      });
    }
  }

  it("switches language and look live from the header", async () => {
    const page = await browser.context.newPage();
    try {
      await page.goto(service.url + "/login");
      // Earlier cases stored other choices in this profile.
      await page.evaluate(() => localStorage.clear());
      await page.reload();
      await page.getByRole("heading", { name: "Вход по коду" }).waitFor();
      await page.getByRole("button", { name: "en", exact: true }).click();
      await page.getByRole("heading", { name: "Sign in with a code" }).waitFor();
      assert.equal(await page.getByRole("button", { name: "en", exact: true }).getAttribute("aria-pressed"), "true");
      const toggle = page.getByRole("switch");
      assert.equal(await toggle.getAttribute("aria-checked"), "true");
      await toggle.click();
      await page.waitForFunction(() => document.documentElement.getAttribute("data-theme") === "light");
      assert.equal(await toggle.getAttribute("aria-checked"), "false");
      assert.equal(await page.evaluate(() => [localStorage.getItem("quorix_locale"), localStorage.getItem("quorix_theme")].join()), "en,light");
    } finally {
      await page.close();
    }
  });

  it("shows the prebuilt pages' content without script", async () => {
    for (const [path, text] of [
      ["/", "Команда ИИ-агентов пишет код вашего проекта"],
      ["/requisites", "Тарифы и цены"],
      ["/legal/terms", "Пользовательское соглашение"],
      ["/legal/privacy", "Политика конфиденциальности"],
    ]) {
      const html = await (await fetch(service.url + path!)).text();
      const app = html.slice(html.indexOf('<div id="app">'));
      assert.ok(app.includes(text!), `${path} carries its content in the HTML`);
    }
  });
});

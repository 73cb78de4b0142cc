/**
 * The site header's dialogs and the notification cards as a visitor sees them in Chromium: every
 * dialog dims the whole window whatever opened it, its close control is on screen and takes the
 * click, and each kind of notification looks like its own kind.
 */
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import type { Page } from "playwright-core";
import type { TestBrowser } from "./browser.ts";
import { type SiteService, startSiteAndBrowser, stopSiteAndBrowser } from "./account-harness.ts";

let service: SiteService;
let browser: TestBrowser;
let token = "";

before(async () => {
  ({ service, browser } = await startSiteAndBrowser());
  token = await service.signIn(`header-${Date.now()}@example.com`);
});
after(() => stopSiteAndBrowser({ service, browser }));

async function openAs(signedIn: boolean, path: string, size: { width: number; height: number }): Promise<Page> {
  const page = await browser.context.newPage();
  await page.setViewportSize(size);
  await page.addInitScript((value) => {
    localStorage.clear();
    if (value) localStorage.setItem("quorix_token", value);
  }, signedIn ? token : "");
  await page.goto(service.url + path);
  await page.locator(".site-header").waitFor();
  return page;
}

type Opener = (page: Page) => Promise<void>;

const howAgents: Opener = async (page) => {
  const inRow = page.locator(".site-nav .site-nav-how");
  if (await inRow.isVisible()) return inRow.click();
  // Narrow windows reach it through the menu.
  await page.getByRole("button", { name: "Меню" }).click();
  await page.locator(".site-menu .site-nav-how").click();
};
const limits: Opener = (page) => page.getByTitle("QUORIX").click();

const WIDE = { width: 1280, height: 800 };
const PHONE = { width: 390, height: 844 };

const CASES: readonly { name: string; signedIn: boolean; path: string; size: typeof WIDE; open: Opener; dialog: string }[] = [
  { name: "limits, signed in, /requisites, 1280×800", signedIn: true, path: "/requisites", size: WIDE, open: limits, dialog: "Лимиты" },
  { name: "limits, signed in, /, 390×844", signedIn: true, path: "/", size: PHONE, open: limits, dialog: "Лимиты" },
  { name: "how agents, signed in, /requisites, 1280×800", signedIn: true, path: "/requisites", size: WIDE, open: howAgents, dialog: "Как работают агенты QUORIX" },
  { name: "how agents from the menu, signed in, /, 390×844", signedIn: true, path: "/", size: PHONE, open: howAgents, dialog: "Как работают агенты QUORIX" },
  { name: "how agents, signed out, /, 1280×800", signedIn: false, path: "/", size: WIDE, open: howAgents, dialog: "Как работают агенты QUORIX" },
  { name: "how agents from the menu, signed out, /login, 390×844", signedIn: false, path: "/login", size: PHONE, open: howAgents, dialog: "Как работают агенты QUORIX" },
];

describe("dialogs opened from the site header", () => {
  for (const c of CASES) {
    it(c.name + ": dim the whole window, and the close control is on screen and takes the click", async () => {
      const page = await openAs(c.signedIn, c.path, c.size);
      try {
        await c.open(page);
        const dialog = page.getByRole("dialog", { name: c.dialog });
        await dialog.waitFor();
        // The header's cross comes first; an information dialog may also end with a "Закрыть" button.
        const close = dialog.getByRole("button", { name: "Закрыть" }).first();
        const geometry = await close.evaluate((button) => {
          const backdrop = button.closest(".dialog-backdrop")!.getBoundingClientRect();
          const box = button.getBoundingClientRect();
          const x = box.left + box.width / 2;
          const y = box.top + box.height / 2;
          return {
            backdrop: [backdrop.left, backdrop.top, backdrop.width, backdrop.height],
            close: [box.left, box.top, box.right, box.bottom],
            hit: button.contains(document.elementFromPoint(x, y)),
          };
        });
        assert.deepEqual(geometry.backdrop, [0, 0, c.size.width, c.size.height], "the backdrop covers the window");
        const [left, top, right, bottom] = geometry.close;
        assert.ok(left! >= 0 && top! >= 0 && right! <= c.size.width && bottom! <= c.size.height, `close control on screen: ${geometry.close}`);
        assert.equal(geometry.hit, true, "nothing covers the close control");

        // A click on the dim area beside the card closes it; so does the close control.
        await page.mouse.click(4, c.size.height - 4);
        await dialog.waitFor({ state: "detached" });
        await c.open(page);
        await dialog.waitFor();
        await close.click();
        await dialog.waitFor({ state: "detached" });
      } finally {
        await page.close();
      }
    });
  }
});

describe("notification cards", () => {
  it("give each kind its own background and the action button a look of its own", async () => {
    const page = await openAs(false, "/login", WIDE);
    try {
      // The cards as the notification region draws them, styled by the page's own style sheet.
      const looks = await page.evaluate(`(() => {
        const region = document.createElement("section");
        region.className = "toast-region";
        document.body.append(region);
        const kinds = ["success", "info", "warning", "error", "action"];
        const cards = {};
        for (const kind of kinds) {
          const card = document.createElement("div");
          card.className = "toast toast-kind-" + kind;
          card.innerHTML = '<span class="toast-text">x</span>';
          region.append(card);
          cards[kind] = getComputedStyle(card).backgroundColor;
        }
        const button = document.createElement("button");
        button.className = "toast-action-button";
        button.textContent = "y";
        region.lastChild.append(button);
        const style = getComputedStyle(button);
        return { cards, button: { background: style.backgroundColor, color: style.color } };
      })()`);
      const { cards, button } = looks as { cards: Record<string, string>; button: { background: string; color: string } };
      const transparent = "rgba(0, 0, 0, 0)";
      for (const [kind, background] of Object.entries(cards)) assert.notEqual(background, transparent, `${kind} card is see-through`);
      assert.equal(new Set(Object.values(cards)).size, 5, `one background per kind: ${JSON.stringify(cards)}`);
      assert.notEqual(button.background, transparent, "the action button is filled");
      assert.notEqual(button.background, cards.action, "the action button stands out from its card");
    } finally {
      await page.close();
    }
  });
});

describe("the landing's download and the phone layout", () => {
  it("says in the page's language that no installer is published, instead of opening the service's 404", async () => {
    for (const [lang, text] of [
      ["ru", "Версия для Windows ещё не опубликована"],
      ["en", "The Windows version is not published yet"],
    ] as const) {
      const page = await openAs(false, "/", WIDE);
      try {
        if (lang === "en") await page.getByRole("button", { name: "en", exact: true }).first().click();
        await page.locator('a[href$="/downloads/quorix-windows.exe"]').click();
        const dialog = page.getByRole("dialog");
        await dialog.getByText(text, { exact: false }).waitFor();
        assert.equal(new URL(page.url()).pathname, "/");
      } finally {
        await page.close();
      }
    }
  });

  it("on a phone, the menu offers the language switch and the requisites give values the whole width", async () => {
    const page = await openAs(false, "/requisites", PHONE);
    try {
      await page.getByRole("button", { name: "Меню" }).click();
      await page.locator(".site-menu").getByRole("button", { name: "en", exact: true }).click();
      await page.waitForFunction(() => document.documentElement.lang === "en");
      const widths = await page.locator(".requisites dl").evaluate((list) => {
        const full = list.getBoundingClientRect().width;
        return [...list.querySelectorAll("dd")].map((dd) => dd.getBoundingClientRect().width / full);
      });
      assert.ok(widths.length > 5);
      for (const share of widths) assert.ok(share > 0.9, `a value gets ${Math.round(share * 100)} % of the width`);
    } finally {
      await page.close();
    }
  });
});

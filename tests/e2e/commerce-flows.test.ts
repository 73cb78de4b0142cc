/**
 * Buying, the partner page and the landing page's forms in Chromium against the reference
 * service, whose simulated payment provider stands in for the real one.
 */
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import type { Page } from "playwright-core";
import type { TestBrowser } from "./browser.ts";
import { type SiteService, startSiteAndBrowser, stopSiteAndBrowser } from "./account-harness.ts";

let service: SiteService;
let browser: TestBrowser;
let serial = 0;
const freshEmail = (tag: string) => `${tag}-${Date.now()}-${++serial}@example.com`;

before(async () => ({ service, browser } = await startSiteAndBrowser()));
after(() => stopSiteAndBrowser({ service, browser }));

/** A page of a fresh profile state, signed in with `token` (or signed out with ""). */
async function openAs(token: string, path: string): Promise<Page> {
  const page = await browser.context.newPage();
  await page.addInitScript((value) => {
    localStorage.clear();
    if (value) localStorage.setItem("quorix_token", value);
  }, token);
  await page.goto(service.url + path);
  return page;
}

/** Digits only, so that grouping spaces of any kind do not matter. */
const digits = (text: string | null) => (text ?? "").replace(/\D+/g, "");

describe("buying a plan on the landing page", () => {
  it("shows the discounted period price, confirms the account and pays through the provider's page", async () => {
    const email = freshEmail("buyer");
    const page = await openAs(await service.signIn(email), "/#pricing");
    try {
      const card = page.locator('[data-plan="basic"]');
      await card.waitFor();
      await page.getByRole("button", { name: /^3 мес/ }).click();
      // 3000 × 3 × 0.95
      assert.equal(digits(await card.locator(".plan-price").textContent()), "8550");
      assert.equal(digits(await card.locator(".plan-per-month").textContent()), "2850");
      await page.getByRole("button", { name: /^1 мес/ }).click();
      assert.equal(digits(await card.locator(".plan-price").textContent()), "3000");

      await card.getByRole("button", { name: "Оплатить" }).click();
      const dialog = page.getByRole("alertdialog");
      await dialog.getByText(`Оплата зачислится на аккаунт ${email}.`, { exact: false }).waitFor();
      await dialog.getByRole("button", { name: "Оплатить" }).click();
      await page.waitForURL(/\/dev\/pay\//);
      await page.getByRole("button", { name: /^Оплатить · Pay/ }).click();
      await page.waitForURL(service.url + "/payment/result");
      await page.getByText("Тариф активирован").waitFor();
      assert.equal(await page.getByRole("link", { name: "Открыть рабочую среду" }).getAttribute("href"), "/workspace");
    } finally {
      await page.close();
    }
  });

  it("sends a visitor without a session to registration", async () => {
    const visitor = await openAs("", "/#pricing");
    try {
      await visitor.locator('[data-plan="start"]').getByRole("button", { name: "Оплатить" }).click();
      await visitor.waitForURL(service.url + "/register");
    } finally {
      await visitor.close();
    }
  });

  /**
   * A signed-in page on the plans whose `payments()` lists the payment requests it has started:
   * recorded in the page when `fetch` is called, so a request started in the same task that
   * closed the dialog is already counted once the test sees the dialog gone.
   */
  async function pricingPage(tag: string) {
    const page = await openAs(await service.signIn(freshEmail(tag)), "/#pricing");
    await page.evaluate(`
      window.paymentCalls = [];
      const original = window.fetch;
      window.fetch = (input, init) => {
        if (String(input).endsWith("/api/payments/create")) window.paymentCalls.push(String(input));
        return original(input, init);
      };
    `);
    const payments = () => page.evaluate("window.paymentCalls") as Promise<string[]>;
    const buy = () => page.locator('[data-plan="start"]').getByRole("button", { name: "Оплатить" }).click();
    return { page, payments, buy, dialog: page.getByRole("alertdialog") };
  }

  /** The purchase question, open. */
  async function askToBuy(tag: string) {
    const opened = await pricingPage(tag);
    await opened.buy();
    await opened.dialog.waitFor();
    return opened;
  }

  it("takes Escape pressed in the same task in which the question appears", async () => {
    const { page, payments, buy, dialog } = await pricingPage("hasty");
    try {
      // The observer runs as soon as the dialog's nodes are inserted, before any paint or timer.
      // A plain script: the test runner's transform would add helpers the page does not have.
      await page.evaluate(`
        new MutationObserver((_records, watcher) => {
          if (!document.querySelector("[role=alertdialog]")) return;
          watcher.disconnect();
          const target = document.activeElement || document.body;
          target.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape", bubbles: true, cancelable: true }));
          window.escapeSent = true;
        }).observe(document.body, { childList: true, subtree: true });
      `);
      await buy();
      await page.waitForFunction("window.escapeSent === true");
      await dialog.waitFor({ state: "detached" });
      assert.deepEqual(await payments(), []);
    } finally {
      await page.close();
    }
  });

  for (const key of ["Enter", "Space"]) {
    it(`${key} on Cancel refuses and buys nothing`, async () => {
      const { page, dialog, payments } = await askToBuy("doubter");
      try {
        await dialog.getByRole("button", { name: "Отмена" }).focus();
        await page.keyboard.press(key);
        await dialog.waitFor({ state: "detached" });
        assert.deepEqual(await payments(), []);
        // Nothing else pressed on the way: the page stays where it was.
        assert.equal(new URL(page.url()).pathname, "/");
      } finally {
        await page.close();
      }
    });
  }

  for (const [where, focus] of [
    ["the confirm button", "button"],
    ["the dialog itself", "card"],
  ] as const) {
    it(`Enter with the focus on ${where} confirms and goes to the provider's page`, async () => {
      const { page, dialog } = await askToBuy("decided");
      try {
        if (focus === "button") await dialog.getByRole("button", { name: "Оплатить" }).focus();
        else assert.equal(await dialog.evaluate((node) => node === document.activeElement), true, "the dialog takes the focus when it opens");
        const created = page.waitForRequest((r) => r.url().endsWith("/api/payments/create"));
        await page.keyboard.press("Enter");
        await created;
        await page.waitForURL(/\/dev\/pay\//);
      } finally {
        await page.close();
      }
    });
  }
});

describe("payment result page", () => {
  it("shows a cancelled payment with the way back to the plans", async () => {
    const token = await service.signIn(freshEmail("canceller"));
    const created = await fetch(service.url + "/api/payments/create", {
      method: "POST",
      headers: { "Content-Type": "application/json", Authorization: "Bearer " + token },
      body: JSON.stringify({ plan_code: "start", duration_months: 1, use_credits: true }),
    });
    const { confirmation_url } = (await created.json()) as { confirmation_url: string };
    await fetch(confirmation_url + "/cancel", { method: "POST", redirect: "manual" });
    const page = await openAs(token, "/payment/result");
    try {
      await page.getByText("Платёж не завершён").waitFor();
      assert.equal(await page.getByRole("link", { name: "К тарифам" }).getAttribute("href"), "/");
    } finally {
      await page.close();
    }
  });

  it("sends a visitor without a session to sign-in", async () => {
    const page = await openAs("", "/payment/result");
    try {
      await page.waitForURL(service.url + "/login");
    } finally {
      await page.close();
    }
  });
});

describe("partner page", () => {
  it("shows the invite link and what it brought, and copies it (also when only the fallback works)", async () => {
    const partnerToken = await service.signIn(freshEmail("partner"));
    const page = await openAs(partnerToken, "/partners");
    try {
      const field = page.getByLabel("Ваша ссылка-приглашение");
      await field.waitFor();
      const link = await field.inputValue();
      assert.match(link, new RegExp("^" + service.url + "/register\\?ref=[A-Za-z0-9-]+$"));

      // A friend registers through the link and confirms the address: the partner gets the sign-up bonus.
      const friend = freshEmail("friend");
      const ref = new URL(link).searchParams.get("ref");
      const post = (path: string, body: unknown) =>
        fetch(service.url + "/api" + path, { method: "POST", headers: { "Content-Type": "application/json" }, body: JSON.stringify(body) });
      await post("/auth/register", { email: friend, password: "secret-pass-1", display_name: "Друг", locale: "ru", ref });
      await post("/auth/verify", { email: friend, code: await service.lastCode(friend, "register") });
      await page.reload();
      await page.locator(".partner-credits").waitFor();
      const figures = await page.locator(".partner-figure b").allTextContents();
      assert.deepEqual(figures.map(digits), ["100", "1", "0"]);
      assert.equal(await page.getByRole("link", { name: "Потратить бонусы" }).getAttribute("href"), "/#pricing");

      // The clipboard refuses; the document's copy command of the selected field still works.
      // A plain script: the test runner's transform would add helpers the page does not have.
      await page.evaluate(`
        window.copyCalls = [];
        Object.defineProperty(navigator, "clipboard", {
          value: { writeText: () => Promise.reject(new Error("denied")) },
          configurable: true,
        });
        const original = document.execCommand.bind(document);
        document.execCommand = (command) => {
          window.copyCalls.push(command);
          return original(command);
        };
      `);
      await page.getByRole("button", { name: "Копировать" }).click();
      await page.getByRole("button", { name: "Скопировано" }).waitFor();
      const calls = await page.evaluate(() => (window as unknown as { copyCalls: string[] }).copyCalls);
      assert.deepEqual(calls, ["copy"]);
      const selected = await field.evaluate((input: HTMLInputElement) => input.value.slice(input.selectionStart!, input.selectionEnd!));
      assert.equal(selected, link);
      await page.getByRole("button", { name: "Копировать" }).waitFor({ timeout: 5000 });
    } finally {
      await page.close();
    }
  });
});

describe("landing page forms", () => {
  it("sends the daily idea once and refuses a second request the same day", async () => {
    const email = freshEmail("idea");
    for (const expected of ["Идея отправлена — проверьте почту", "Вы уже получали идею сегодня. Попробуйте завтра!"]) {
      const page = await openAs("", "/#idea-mail");
      try {
        const form = page.locator("#idea-mail");
        await form.getByLabel("Эл. почта").fill(email);
        await form.getByRole("button", { name: "Получить идею" }).click();
        await form.getByText(expected).waitFor();
      } finally {
        await page.close();
      }
    }
  });

  it("refuses a malformed address locally and downloads the free PDF for a good one", async () => {
    const page = await openAs("", "/#lead");
    try {
      const form = page.locator("#lead");
      const requests: string[] = [];
      page.on("request", (r) => requests.push(r.url()));
      await form.getByLabel("Эл. почта").fill("someone@example");
      await form.getByRole("button", { name: "Получить PDF" }).click();
      await form.getByText("Что-то пошло не так. Попробуйте ещё раз").waitFor();
      assert.equal(requests.filter((url) => url.endsWith("/api/lead-magnet")).length, 0);

      await form.getByLabel("Эл. почта").fill(freshEmail("lead"));
      const download = page.waitForEvent("download");
      await form.getByRole("button", { name: "Получить PDF" }).click();
      assert.equal((await download).suggestedFilename(), "lead-magnet-ideas.pdf");
      await form.getByText("Готово! PDF уже скачивается").waitFor();
      assert.equal(await form.getByRole("link", { name: "Скачать ещё раз" }).getAttribute("download"), "lead-magnet-ideas.pdf");
    } finally {
      await page.close();
    }
  });
});

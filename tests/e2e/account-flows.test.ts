/**
 * Sign-in, registration and device sign-in in Chromium against the reference service: the
 * requests the pages send, the codes from the development mailbox, and where each flow lands.
 * Also the site's own not-found page, the way into the workspace for a signed-in person, and the
 * payment result of a plan paid through the simulated provider.
 */
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import type { BrowserContext, Page } from "playwright-core";
import { launchBrowser, type TestBrowser } from "./browser.ts";
import { serviceApi, type SiteService, startSiteAndBrowser, stopSiteAndBrowser } from "./account-harness.ts";
import { seriousAxeFindings } from "./axe-check.ts";

let service: SiteService;
let browser: TestBrowser;
let serial = 0;

/** A fresh address per case: the service remembers codes and send limits per address. */
const freshEmail = (tag: string) => `${tag}-${Date.now()}-${++serial}@example.com`;

async function withPage<T>(context: BrowserContext, run: (page: Page) => Promise<T>): Promise<T> {
  const page = await context.newPage();
  try {
    return await run(page);
  } finally {
    await page.close();
  }
}

before(async () => ({ service, browser } = await startSiteAndBrowser()));
after(() => stopSiteAndBrowser({ service, browser }));

describe("registration", () => {
  const cases = [
    { name: "a valid ref in the address is sent as it is", landing: null, query: "?ref=Direct-7", sent: "Direct-7" },
    { name: "an invalid ref gives way to the landing page's cookie", landing: "/?ref=Cookie-9", query: "?ref=bad_code", sent: "Cookie-9" },
  ];
  for (const c of cases) {
    it(c.name + ", with the name cleaned, then confirms by the mailed code", async () => {
      await browser.context.clearCookies();
      await withPage(browser.context, async (page) => {
        if (c.landing) {
          await page.goto(service.url + c.landing);
          await page.getByRole("heading", { level: 1 }).waitFor();
          await page.waitForFunction(() => document.cookie.includes("quorix_ref="));
        }
        const email = freshEmail("reg");
        await page.goto(service.url + "/register" + c.query);
        await page.getByLabel("Имя", { exact: true }).fill("  Анна   Мария  ");
        await page.getByLabel("Эл. почта").fill(email);
        await page.getByLabel("Пароль", { exact: true }).fill("secret-pass-1");
        await page.getByLabel("Повторите пароль").fill("secret-pass-1");
        const submit = page.getByRole("button", { name: "Регистрация" });
        assert.equal(await submit.isDisabled(), true, "disabled until the terms are accepted");
        await page.getByRole("checkbox").check();
        const request = page.waitForRequest((r) => r.url().endsWith("/api/auth/register"));
        await submit.click();
        const body = (await request).postDataJSON();
        assert.deepEqual(body, {
          email,
          password: "secret-pass-1",
          locale: "ru",
          display_name: "Анна Мария",
          ref: c.sent,
        });
        await page.getByText("Код для подтверждения отправлен на " + email).waitFor();
        await page.getByRole("button", { name: /^Отправить ещё раз · \d+ с$/ }).waitFor();
        await page.getByPlaceholder("Код из письма").fill(await service.lastCode(email, "register"));
        await page.getByRole("button", { name: "Подтвердить" }).click();
        await page.waitForURL(service.url + "/login");
        // Sign-in picks up where registration ended: the address, the new password first, one line saying so.
        await page.getByText("Адрес подтверждён. Войдите с паролем, который вы только что задали").waitFor();
        assert.equal(await page.getByLabel("Эл. почта").inputValue(), email);
        await page.getByLabel("Пароль").fill("secret-pass-1");
        await page.getByRole("button", { name: "Войти", exact: true }).click();
        await page.waitForURL(/\/workspace/);
      });
    });
  }

  it("answers every rule under its own field in the page's language before asking the service", async () => {
    await withPage(browser.context, async (page) => {
      const requests: string[] = [];
      page.on("request", (r) => requests.push(r.url()));
      await page.goto(service.url + "/register");
      await page.getByRole("checkbox").check();
      const attempts = [
        { name: "Анна", email: "anna@example", password: "secret-pass-1", repeat: "secret-pass-1", field: "Эл. почта", error: "Проверьте адрес: нужен вид name@example.com" },
        { name: "Анна", email: freshEmail("bad"), password: "secret-pass-1", repeat: "secret-pass-2", field: "Повторите пароль", error: "Пароли не совпадают" },
        { name: "john_doe", email: freshEmail("bad"), password: "secret-pass-1", repeat: "secret-pass-1", field: "Имя", error: "Имя: 2–30 символов — буквы, цифры, пробел, дефис" },
        // One letter: the browser's own "Please lengthen this text" must not answer first.
        { name: "А", email: freshEmail("bad"), password: "secret-pass-1", repeat: "secret-pass-1", field: "Имя", error: "Имя: 2–30 символов — буквы, цифры, пробел, дефис" },
        { name: "Анна", email: freshEmail("bad"), password: "short", repeat: "short", field: "Пароль", error: "Пароль — не короче 8 символов" },
      ];
      for (const attempt of attempts) {
        await page.getByLabel("Имя", { exact: true }).fill(attempt.name);
        await page.getByLabel("Эл. почта").fill(attempt.email);
        await page.getByLabel("Пароль", { exact: true }).fill(attempt.password);
        await page.getByLabel("Повторите пароль").fill(attempt.repeat);
        await page.getByRole("button", { name: "Регистрация" }).click();
        const field = page.getByLabel(attempt.field, { exact: true });
        // The reason is the field's own description, and the field is where the person is taken.
        await page.waitForFunction((name) => document.activeElement?.getAttribute("name") === name, await field.getAttribute("name"));
        assert.equal(await field.evaluate((input) => document.getElementById(input.getAttribute("aria-describedby") ?? "")?.textContent), attempt.error);
        assert.equal(await page.locator('[aria-invalid="true"]').count(), 1, attempt.error);
      }
      assert.deepEqual(await seriousAxeFindings(page), [], "the form with a message under a field");
      assert.equal(requests.filter((url) => url.includes("/api/auth/register")).length, 0);
    });
  });
});

describe("sign-in by code", () => {
  it("keeps only digits, shows a refused resend as a countdown, and opens the workspace", async () => {
    await withPage(browser.context, async (page) => {
      await page.clock.install();
      const email = freshEmail("code");
      await page.goto(service.url + "/login");
      await page.getByLabel("Эл. почта").fill(email);
      await page.getByRole("button", { name: "Получить код" }).click();
      const field = page.getByLabel("6 цифр");
      await field.waitFor();
      await field.pressSequentially("12a3-45 6");
      assert.equal(await field.inputValue(), "123456");
      await page.getByText(/^Отправить код ещё раз · (60|59) с$/).waitFor();

      // The page's countdown is over; the service's own 60 s between codes is not.
      await page.clock.runFor(61_000);
      const resend = page.getByRole("button", { name: "Отправить код ещё раз" });
      const refused = page.waitForResponse((r) => r.url().endsWith("/api/auth/resend-code"));
      await resend.click();
      const answer = await refused;
      assert.equal(answer.status(), 429);
      const wait = Number(answer.headers()["retry-after"]);
      assert.ok(wait > 0);
      await page.getByText(`Отправить код ещё раз · ${wait} с`).waitFor();
      assert.equal(await page.getByRole("alert").count(), 0, "no error for a resend that is merely early");

      await field.fill("");
      await field.pressSequentially(await service.lastCode(email, "login"));
      await page.getByRole("button", { name: "Войти", exact: true }).click();
      await page.waitForURL(/\/workspace\/?$/);
      assert.notEqual(await page.evaluate(() => localStorage.getItem("quorix_token")), null);
    });
  });

  it("maps a wrong code and a wrong password to texts, never to the service's codes", async () => {
    await withPage(browser.context, async (page) => {
      const email = freshEmail("wrong");
      await page.goto(service.url + "/login");
      await page.getByLabel("Эл. почта").fill(email);
      await page.getByRole("button", { name: "Получить код" }).click();
      const real = await service.lastCode(email, "login");
      await page.getByLabel("6 цифр").fill(real === "000000" ? "111111" : "000000");
      await page.getByRole("button", { name: "Войти", exact: true }).click();
      assert.equal(await page.getByRole("alert").textContent(), "Код неверный");

      await page.getByRole("button", { name: "Изменить почту" }).click();
      await page.getByRole("button", { name: "Войти по паролю" }).click();
      assert.equal(await page.getByLabel("Эл. почта").inputValue(), email, "the typed address is kept");
      await page.getByLabel("Пароль").fill("not-the-password");
      await page.getByRole("button", { name: "Войти", exact: true }).click();
      assert.equal(await page.getByRole("alert").textContent(), "Неверная почта или пароль");
    });
  });
});

describe("device sign-in", () => {
  it("is approved from a second browser, stores the session and opens the workspace", async () => {
    const approver = await launchBrowser();
    try {
      const token = await service.signIn(freshEmail("approver"));
      await approver.context.addInitScript((value) => localStorage.setItem("quorix_token", value), token);
      await withPage(browser.context, async (device) => {
        await device.goto(service.url + "/auth/device");
        const code = (await device.getByTestId("user-code").textContent())!.trim();
        assert.match(code, /^[A-Z0-9]{4}-[A-Z0-9]{4}$/);
        const qrLoaded = await device
          .getByRole("img", { name: "QR" })
          .evaluate((img: HTMLImageElement) => img.decode().then(() => img.naturalWidth > 0));
        assert.equal(qrLoaded, true);

        await withPage(approver.context, async (page) => {
          await page.goto(service.url + "/auth/device?uc=" + encodeURIComponent(code));
          await page.getByText(code).waitFor();
          await page.getByRole("button", { name: "Разрешить вход" }).click();
          await page.getByText("Готово. Вернитесь к приложению.").waitFor();
        });

        await device.getByText("Вход выполнен. Открываем рабочую среду…").waitFor({ timeout: 15_000 });
        await device.waitForURL(/\/workspace\/?$/);
        assert.notEqual(await device.evaluate(() => localStorage.getItem("quorix_token")), null);
      });
    } finally {
      await approver.close();
    }
  });

  it("asks a visitor without a session to sign in before approving", async () => {
    await withPage(browser.context, async (page) => {
      await page.addInitScript(() => localStorage.removeItem("quorix_token"));
      await page.goto(service.url + "/auth/device?uc=ABCD-EFGH");
      await page.getByText("Сначала войдите в аккаунт, чтобы подтвердить вход в приложении.").waitFor();
      assert.equal(await page.getByRole("button", { name: "Разрешить вход" }).count(), 0);
    });
  });
});

describe("site pages for a signed-in person", () => {
  it("the landing and partners pages open the workspace; the 404 is the site's own in both languages", async () => {
    const token = await service.signIn(freshEmail("site"));
    await withPage(browser.context, async (page) => {
      try {
        await page.setViewportSize({ width: 1440, height: 900 });
        await page.addInitScript((tok) => localStorage.setItem("quorix_token", tok), token);
        for (const path of ["/", "/partners"]) {
          await page.goto(service.url + path);
          const open = page.locator(".site-account").getByRole("link", { name: "Рабочая среда" });
          await open.waitFor();
          assert.equal(await open.getAttribute("href"), "/workspace", path);
        }
        await page.goto(service.url + "/");
        assert.equal(await page.locator(".hero").getByRole("link", { name: "Открыть рабочую среду →" }).getAttribute("href"), "/workspace");

        for (const [language, title, home] of [["ru", "Такой страницы нет", "На главную"], ["en", "There is no such page", "Go to the home page"]] as const) {
          await page.evaluate((value) => localStorage.setItem("quorix_locale", value), language);
          const missing = await page.goto(service.url + "/no/such/page");
          assert.equal(missing?.status(), 404);
          await page.getByRole("heading", { level: 1, name: title }).waitFor();
          // The site's frame: its header, and a way home beside the way into the workspace.
          await page.locator(".site-page header").waitFor();
          assert.equal(await page.locator(".not-found").getByRole("link", { name: home }).getAttribute("href"), "/");
          assert.equal(await page.locator(".not-found a").count(), 2);
          assert.deepEqual(await seriousAxeFindings(page), [], "404 " + language);
        }
      } finally {
        // The browser's storage is shared by the file's cases: the session and language go with this one.
        await page.evaluate(() => localStorage.clear());
      }
    });
  });

  it("the payment result names the plan, the date it runs until and the receipt", async () => {
    const token = await service.signIn(freshEmail("pay"));
    const order = await serviceApi<{ confirmation_url: string }>(service, token, "POST", "/payments/create", { plan_code: "pro", duration_months: 1, use_credits: false });
    // The simulated provider's page pays the order the way its form does.
    const html = await (await fetch(order.confirmation_url)).text();
    const action = /action="(\/dev\/pay\/[^"]+\/pay)"/.exec(html)?.[1];
    assert.ok(action);
    await fetch(service.url + action, { method: "POST", redirect: "manual", headers: { "content-type": "application/x-www-form-urlencoded" } });
    await withPage(browser.context, async (page) => {
      try {
        await page.setViewportSize({ width: 390, height: 844 });
        await page.addInitScript((tok) => localStorage.setItem("quorix_token", tok), token);
        await page.goto(service.url + "/payment/result");
        await page.getByRole("heading", { name: "Тариф активирован" }).waitFor();
        const details = page.locator(".payment-result-details");
        await details.getByText("Тариф: Про").waitFor();
        assert.match((await details.textContent()) ?? "", /Действует до \d{2}\.\d{2}\.\d{4}/);
        assert.equal(await details.getByRole("link", { name: "Чек об оплате" }).getAttribute("href"), order.confirmation_url);
      } finally {
        await page.evaluate(() => localStorage.clear());
      }
    });
  });
});

import assert from "node:assert/strict";
import { describe, it } from "node:test";
import { expirePlans } from "../src/areas/payments.ts";
import { startTestService, type TestService } from "./helpers.ts";

async function me(s: TestService, token: string): Promise<any> {
  return (await s.api("GET", "/api/auth/me", { token })).body;
}

/** Presses a button of the simulated payment page the way a browser's form does. */
async function press(s: TestService, confirmationUrl: string, button: "pay" | "cancel"): Promise<Response> {
  const page = await fetch(confirmationUrl);
  assert.equal(page.status, 200);
  const html = await page.text();
  const action = new RegExp(`action="(/dev/pay/[^"]+/${button})"`).exec(html)?.[1];
  assert.ok(action, `the page has a ${button} button`);
  return fetch(`${s.url}${action}`, { method: "POST", redirect: "manual", headers: { "content-type": "application/x-www-form-urlencoded" } });
}

describe("plans and payments", () => {
  it("lists the five plans with their allowances", async (t) => {
    const s = await startTestService(t);
    const plans = (await s.api("GET", "/api/subscriptions/plans")).body;
    assert.deepEqual(plans.map((plan: any) => [plan.code, plan.name_ru, plan.name_en, plan.price_rub]), [
      ["free", "Бесплатный", "Free", 0], ["start", "Старт", "Start", 1000], ["basic", "Базовый", "Basic", 3000], ["pro", "Про", "Pro", 7000], ["business", "Бизнес", "Business", 15000],
    ]);
    assert.deepEqual(plans.map((plan: any) => plan.limits_x), [0.27, 1, 2.67, 6.67, 20]);
    for (const plan of plans) {
      for (const field of ["max_agents", "tokens_per_day", "messages_per_day"]) assert.ok(Number.isInteger(plan[field]) && plan[field] > 0, `${plan.code}.${field}`);
    }
  });

  it("pays through the simulated page and activates the plan", async (t) => {
    const s = await startTestService(t);
    const token = await s.signUp();
    assert.deepEqual((await s.api("GET", "/api/payments/last", { token })).body, { status: "none", plan_code: null });
    const created = await s.api("POST", "/api/payments/create", { token, body: { plan_code: "basic", duration_months: 3, use_credits: true } });
    assert.equal(created.status, 200);
    assert.equal(created.body.activated, false);
    assert.equal(created.body.amount_rub, 8550);
    assert.ok(created.body.confirmation_url.startsWith(`${s.url}/dev/pay/`));
    assert.deepEqual(await s.api("GET", "/api/payments/last", { token }).then((answer) => [answer.body.status, answer.body.plan_code]), ["pending", "basic"]);
    assert.equal((await me(s, token)).plan_code, "free");

    const paid = await press(s, created.body.confirmation_url, "pay");
    assert.equal(paid.status, 303);
    assert.equal(paid.headers.get("location"), `${s.url}/payment/result`);
    const last = (await s.api("GET", "/api/payments/last", { token })).body;
    assert.deepEqual([last.status, last.plan_code, last.plan_name_ru, last.plan_name_en], ["succeeded", "basic", "Базовый", "Basic"]);
    assert.equal(last.receipt_url, created.body.confirmation_url, "the receipt is the provider's page of this payment");
    // Three paid months from now, as the account itself now says.
    const until = Date.parse(last.plan_until);
    assert.ok(until - Date.now() > 85 * 86_400_000 && until - Date.now() < 95 * 86_400_000, `plan_until ${last.plan_until}`);
    const receipt = await fetch(last.receipt_url);
    assert.equal(receipt.status, 200);
    assert.match(await receipt.text(), /Базовый/);
    assert.equal((await me(s, token)).plan_code, "basic");
    assert.equal((await s.api("GET", "/api/limits/me", { token })).body.plan_code, "basic");
    // A settled payment stays settled: cancelling afterwards is refused, paying again changes nothing.
    const late = await press(s, created.body.confirmation_url, "pay").catch(() => null);
    assert.equal(late, null, "a settled payment's page has no buttons");
    const cancel = await fetch(`${created.body.confirmation_url}/cancel`, { method: "POST", redirect: "manual" });
    assert.equal(cancel.status, 409);
  });

  it("gives held credits back when the payment is cancelled, and activates at once when credits cover it", async (t) => {
    const s = await startTestService(t);
    const token = await s.signUp();
    const user = await me(s, token);
    s.service.ctx.db.prepare("UPDATE users SET referral_credits = 1500 WHERE id = ?").run(user.id);

    const partly = (await s.api("POST", "/api/payments/create", { token, body: { plan_code: "start", duration_months: 12 } })).body;
    assert.deepEqual([partly.credits_used, partly.amount_rub], [1500, 8700]);
    assert.equal((await me(s, token)).referral_credits, 0);
    const cancelled = await press(s, partly.confirmation_url, "cancel");
    assert.equal(cancelled.status, 303);
    assert.equal((await s.api("GET", "/api/payments/last", { token })).body.status, "canceled");
    assert.equal((await me(s, token)).referral_credits, 1500);

    const covered = (await s.api("POST", "/api/payments/create", { token, body: { plan_code: "start", duration_months: 1, use_credits: true } })).body;
    assert.deepEqual([covered.activated, covered.confirmation_url, covered.credits_used, covered.amount_rub], [true, null, 1000, 0]);
    assert.deepEqual([(await me(s, token)).plan_code, (await me(s, token)).referral_credits], ["start", 500]);
    const withoutCredits = (await s.api("POST", "/api/payments/create", { token, body: { plan_code: "start", use_credits: false } })).body;
    assert.deepEqual([withoutCredits.activated, withoutCredits.amount_rub, withoutCredits.credits_used], [false, 1000, 0]);
    const free = (await s.api("POST", "/api/payments/create", { token, body: { plan_code: "free" } })).body;
    assert.equal(free.activated, true);
  });

  it("lengthens a renewed plan and falls back to free when it runs out", async (t) => {
    const s = await startTestService(t);
    const token = await s.signUp();
    const user = await me(s, token);
    // Read from the database: a session would not last the months this test skips.
    const plan = (): string => (s.service.ctx.db.prepare("SELECT plan_code FROM users WHERE id = ?").get(user.id) as { plan_code: string }).plan_code;
    const until = (): string | null => (s.service.ctx.db.prepare("SELECT plan_until FROM users WHERE id = ?").get(user.id) as { plan_until: string | null }).plan_until;
    const start = s.clock.now();
    for (const months of [1, 3]) {
      const order = (await s.api("POST", "/api/payments/create", { token, body: { plan_code: "pro", duration_months: months } })).body;
      await press(s, order.confirmation_url, "pay");
    }
    const day = 86_400_000;
    assert.ok(Math.abs(Date.parse(until()!) - (start + 120 * day)) < 60_000, `paid until ${until()}`);
    s.clock.advance(119 * day);
    expirePlans(s.service.ctx);
    assert.equal(plan(), "pro");
    s.clock.advance(2 * day);
    expirePlans(s.service.ctx);
    assert.deepEqual([plan(), until()], ["free", null]);
  });

  it("refuses bad orders", async (t) => {
    const s = await startTestService(t);
    const token = await s.signUp();
    const cases: [unknown, number, string][] = [
      [{ plan_code: "gold" }, 422, "plan_code: unknown plan"],
      [{ plan_code: "pro", duration_months: 2 }, 422, "duration_months: must be one of 1, 3, 6, 12"],
      [{ plan_code: "pro", duration_months: 24 }, 422, "duration_months: must be one of 1, 3, 6, 12"],
      [{ plan_code: "pro", duration_months: "3" }, 422, "duration_months: must be one of 1, 3, 6, 12"],
      [{ plan_code: "pro", use_credits: "yes" }, 422, "use_credits: must be a boolean"],
      [{}, 422, "plan_code: required"],
    ];
    for (const [body, status, detail] of cases) {
      const answer = await s.api("POST", "/api/payments/create", { token, body });
      assert.deepEqual([answer.status, answer.body.detail], [status, detail], JSON.stringify(body));
    }
    assert.equal((await s.api("POST", "/api/payments/create", { body: { plan_code: "pro" } })).status, 401);
    assert.equal((await fetch(`${s.url}/dev/pay/pay_unknown`)).status, 404);
  });
});

describe("partner programme", () => {
  it("credits the inviter once the invited address is confirmed, and counts paying invitees", async (t) => {
    const s = await startTestService(t);
    const inviter = await s.signUp();
    const record = (await s.api("GET", "/api/referrals/me", { token: inviter })).body;
    assert.equal(record.link, `${s.url}/register?ref=${encodeURIComponent(record.code)}`);
    assert.deepEqual([record.credits, record.invited_registered, record.invited_paid], [0, 0, 0]);

    const email = "friend@example.com";
    await s.api("POST", "/api/auth/register", { body: { email, password: "password123", display_name: "Friend", locale: "en", ref: record.code } });
    assert.equal((await s.api("GET", "/api/referrals/me", { token: inviter })).body.credits, 0, "nothing before the address is confirmed");
    const code = (await s.api("GET", `/dev/mailbox?email=${email}`)).body.at(-1).code;
    await s.api("POST", "/api/auth/verify", { body: { email, code } });
    await s.api("POST", "/api/auth/verify", { body: { email, code } });
    const afterSignUp = (await s.api("GET", "/api/referrals/me", { token: inviter })).body;
    assert.deepEqual([afterSignUp.credits, afterSignUp.invited_registered, afterSignUp.invited_paid], [100, 1, 0]);

    const friend = (await s.api("POST", "/api/auth/login", { body: { email, password: "password123" } })).body.access_token;
    const order = (await s.api("POST", "/api/payments/create", { token: friend, body: { plan_code: "pro" } })).body;
    await press(s, order.confirmation_url, "pay");
    const afterPayment = (await s.api("GET", "/api/referrals/me", { token: inviter })).body;
    assert.deepEqual([afterPayment.credits, afterPayment.invited_registered, afterPayment.invited_paid], [800, 0, 1]);
  });
});

describe("landing forms", () => {
  it("sends one idea per address and day", async (t) => {
    const s = await startTestService(t);
    const first = await s.api("POST", "/api/ideas/send", { body: { email: " Reader@Example.com ", language: "en" } });
    assert.deepEqual([first.status, first.body], [200, { ok: true }]);
    const mail = (await s.api("GET", "/dev/mailbox?email=reader@example.com")).body;
    assert.equal(mail.length, 1);
    assert.match(mail[0].subject, /^QUORIX: idea of the day — /);
    const again = await s.api("POST", "/api/ideas/send", { body: { email: "reader@example.com", language: "ru" } });
    assert.deepEqual([again.status, again.body.detail], [429, "already_sent_today"]);
    const retry = Number(again.headers.get("retry-after"));
    assert.ok(retry >= 1 && retry <= 86_400);
    s.clock.advance(retry * 1000);
    assert.equal((await s.api("POST", "/api/ideas/send", { body: { email: "reader@example.com" } })).status, 200, "the next day is a new day");
    for (const email of ["no-at-sign", "a@b.c", "two words@example.com", 42]) {
      const bad = await s.api("POST", "/api/ideas/send", { body: { email, language: "en" } });
      assert.deepEqual([bad.status, bad.body.detail], [400, "invalid_email"], String(email));
    }
  });

  it("hands out the free PDF", async (t) => {
    const s = await startTestService(t);
    const lead = await s.api("POST", "/api/lead-magnet", { body: { email: "lead@example.com" } });
    assert.equal(lead.status, 200);
    const pdf = await fetch(lead.body.download_url);
    assert.equal(pdf.status, 200);
    assert.equal(pdf.headers.get("content-type"), "application/pdf");
    const bytes = Buffer.from(await pdf.arrayBuffer());
    assert.equal(bytes.subarray(0, 8).toString("latin1"), "%PDF-1.4");
    assert.match(bytes.subarray(-6).toString("latin1"), /%%EOF\n$/);
    const bad = await s.api("POST", "/api/lead-magnet", { body: { email: "nope" } });
    assert.deepEqual([bad.status, bad.body.detail], [422, "email: must be a valid e-mail address"]);
  });
});

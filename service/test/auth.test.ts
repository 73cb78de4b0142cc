import assert from "node:assert/strict";
import { describe, it } from "node:test";
import { startTestService } from "./helpers.ts";

describe("accounts: registration and password sign-in", () => {
  it("registers with a normalised display name, confirms with the mailbox code and signs in", async (t) => {
    const s = await startTestService(t);
    const reg = await s.api("POST", "/api/auth/register", { body: { email: "Ivan@Example.com", password: "password123", display_name: "  Иван   Петров ", locale: "ru" } });
    assert.equal(reg.status, 200);
    assert.deepEqual(reg.body, { email_sent: true });
    const mail = await s.api("GET", "/dev/mailbox?email=ivan@example.com");
    assert.equal(mail.body.length, 1);
    assert.match(mail.body[0].code, /^\d{6}$/);
    assert.equal(mail.body[0].purpose, "register");

    const early = await s.api("POST", "/api/auth/login", { body: { email: "ivan@example.com", password: "password123" } });
    assert.deepEqual([early.status, early.body.detail], [403, "email_not_verified"]);
    const wrong = await s.api("POST", "/api/auth/verify", { body: { email: "ivan@example.com", code: mail.body[0].code === "000000" ? "111111" : "000000" } });
    assert.deepEqual([wrong.status, wrong.body.detail], [400, "code_invalid"]);
    const ok = await s.api("POST", "/api/auth/verify", { body: { email: "ivan@example.com", code: mail.body[0].code } });
    assert.equal(ok.status, 200);

    const login = await s.api("POST", "/api/auth/login", { body: { email: "ivan@example.com", password: "password123" } });
    assert.equal(login.status, 200);
    assert.equal(Buffer.from(login.body.access_token, "base64url").length, 32);
    const me = await s.api("GET", "/api/auth/me", { token: login.body.access_token });
    assert.deepEqual(
      { display_name: me.body.display_name, email: me.body.email, plan_code: me.body.plan_code, referral_credits: me.body.referral_credits, locale: me.body.locale, theme: me.body.theme, accent: me.body.accent },
      { display_name: "Иван Петров", email: "ivan@example.com", plan_code: "free", referral_credits: 0, locale: "ru", theme: "dark", accent: "sky" },
    );
    const taken = await s.api("POST", "/api/auth/register", { body: { email: "ivan@example.com", password: "password123", display_name: "Ivan" } });
    assert.deepEqual([taken.status, taken.body.detail], [409, "email_taken"]);
  });

  it("rejects bad registration input with 422 naming the field", async (t) => {
    const s = await startTestService(t);
    const cases: [Record<string, unknown>, string][] = [
      [{ email: "a@b.co", password: "password123", display_name: "A" }, "display_name: must be 2 to 30 Latin or Cyrillic letters, digits, blanks or hyphens"],
      [{ email: "a@b.co", password: "password123", display_name: "under_score" }, "display_name: must be 2 to 30 Latin or Cyrillic letters, digits, blanks or hyphens"],
      [{ email: "a@b.co", password: "password123" }, "display_name: required"],
      [{ email: "not-an-email", password: "password123", display_name: "Ann" }, "email: must be a valid e-mail address"],
      [{ email: 5, password: "password123", display_name: "Ann" }, "email: must be a string"],
      [{ email: "a@b.co", password: "short", display_name: "Ann" }, "password: must be at least 8 characters"],
      [{ email: "a@b.co", password: "password123", display_name: "Ann", ref: "bad_ref!" }, "ref: must be 1 to 36 letters, digits or hyphens"],
    ];
    for (const [body, detail] of cases) {
      const answer = await s.api("POST", "/api/auth/register", { body });
      assert.deepEqual([answer.status, answer.body.detail], [422, detail], JSON.stringify(body));
    }
  });

  it("answers a wrong password with invalid_credentials and rate-limits repeated failures", async (t) => {
    const s = await startTestService(t);
    await s.signUp("p@example.com");
    for (let i = 0; i < 10; i++) {
      const answer = await s.api("POST", "/api/auth/login", { body: { email: "p@example.com", password: "wrong-password" } });
      assert.deepEqual([answer.status, answer.body.detail], [401, "invalid_credentials"]);
    }
    const limited = await s.api("POST", "/api/auth/login", { body: { email: "p@example.com", password: "password123" } });
    assert.deepEqual([limited.status, limited.body.detail], [429, "rate_limited"]);
    assert.ok(Number(limited.headers.get("retry-after")) > 0);
    s.clock.advance(16 * 60_000);
    const later = await s.api("POST", "/api/auth/login", { body: { email: "p@example.com", password: "password123" } });
    assert.equal(later.status, 200);
  });

  it("without --dev there is no mail: email_sent false and mail_unavailable", async (t) => {
    const s = await startTestService(t, { dev: false });
    const reg = await s.api("POST", "/api/auth/register", { body: { email: "n@example.com", password: "password123", display_name: "Ann" } });
    assert.deepEqual(reg.body, { email_sent: false });
    const code = await s.api("POST", "/api/auth/code/request", { body: { email: "n@example.com", locale: "en" } });
    assert.deepEqual([code.status, code.body.detail], [503, "mail_unavailable"]);
    const resend = await s.api("POST", "/api/auth/resend?email=n%40example.com", { body: {} });
    assert.deepEqual([resend.status, resend.body.detail], [503, "mail_unavailable"]);
    assert.equal((await s.api("GET", "/dev/mailbox?email=n@example.com")).status, 404);
  });

  it("resends the registration code only after 60 s", async (t) => {
    const s = await startTestService(t);
    await s.api("POST", "/api/auth/register", { body: { email: "r@example.com", password: "password123", display_name: "Ann" } });
    const early = await s.api("POST", "/api/auth/resend?email=r%40example.com", { body: {} });
    assert.deepEqual([early.status, early.body.detail], [429, "resend_too_early"]);
    assert.ok(Number(early.headers.get("retry-after")) >= 59);
    s.clock.advance(61_000);
    const again = await s.api("POST", "/api/auth/resend?email=r%40example.com", { body: {} });
    assert.equal(again.status, 200);
    assert.equal((await s.api("GET", "/dev/mailbox?email=r@example.com")).body.length, 2);
  });
});

describe("accounts: e-mail code sign-in", () => {
  it("signs in with a code, creating the account on first use", async (t) => {
    const s = await startTestService(t);
    const request = await s.api("POST", "/api/auth/code/request", { body: { email: "c@example.com", locale: "en" } });
    assert.equal(request.status, 200);
    const [mail] = (await s.api("GET", "/dev/mailbox?email=c@example.com")).body;
    assert.equal(mail.subject, "QUORIX: your sign-in code");
    const verify = await s.api("POST", "/api/auth/code/verify", { body: { email: " c@example.com ", code: ` ${mail.code} ` } });
    assert.equal(verify.status, 200);
    const me = await s.api("GET", "/api/auth/me", { token: verify.body.access_token });
    assert.equal(me.body.email, "c@example.com");
    const reused = await s.api("POST", "/api/auth/code/verify", { body: { email: "c@example.com", code: mail.code } });
    assert.deepEqual([reused.status, reused.body.detail], [400, "code_invalid"]);
  });

  it("refuses codes that are expired, wrong five times, or resent too early or too often", async (t) => {
    const s = await startTestService(t);
    await s.api("POST", "/api/auth/code/request", { body: { email: "e@example.com" } });
    const early = await s.api("POST", "/api/auth/resend-code", { body: { email: "e@example.com" } });
    assert.deepEqual([early.status, early.body.detail], [429, "resend_too_early"]);
    assert.ok(Number(early.headers.get("retry-after")) > 0);

    s.clock.advance(11 * 60_000);
    let code = (await s.api("GET", "/dev/mailbox?email=e@example.com")).body.at(-1).code;
    const expired = await s.api("POST", "/api/auth/code/verify", { body: { email: "e@example.com", code } });
    assert.deepEqual([expired.status, expired.body.detail], [400, "code_expired"]);

    assert.equal((await s.api("POST", "/api/auth/resend-code", { body: { email: "e@example.com" } })).status, 200);
    code = (await s.api("GET", "/dev/mailbox?email=e@example.com")).body.at(-1).code;
    const bad = code === "000000" ? "000001" : "000000";
    const details = [];
    for (let i = 0; i < 5; i++) details.push((await s.api("POST", "/api/auth/code/verify", { body: { email: "e@example.com", code: bad } })).body.detail);
    assert.deepEqual(details, ["code_invalid", "code_invalid", "code_invalid", "code_invalid", "too_many_attempts"]);
    const locked = await s.api("POST", "/api/auth/code/verify", { body: { email: "e@example.com", code } });
    assert.deepEqual([locked.status, locked.body.detail], [429, "too_many_attempts"]);

    for (let i = 0; i < 3; i++) {
      s.clock.advance(61_000);
      assert.equal((await s.api("POST", "/api/auth/resend-code", { body: { email: "e@example.com" } })).status, 200);
    }
    s.clock.advance(61_000);
    const limited = await s.api("POST", "/api/auth/resend-code", { body: { email: "e@example.com" } });
    assert.deepEqual([limited.status, limited.body.detail], [429, "rate_limited"]);
    assert.ok(Number(limited.headers.get("retry-after")) > 60);
  });
});

describe("accounts: profile and sessions", () => {
  it("updates preferences with PATCH /auth/me and validates them", async (t) => {
    const s = await startTestService(t);
    const token = await s.signUp();
    const patched = await s.api("PATCH", "/api/auth/me", { token, body: { theme: "light", accent: "rose", locale: "en", display_name: "New  Name" } });
    assert.equal(patched.status, 200);
    assert.deepEqual([patched.body.theme, patched.body.accent, patched.body.locale, patched.body.display_name], ["light", "rose", "en", "New Name"]);
    const bad = await s.api("PATCH", "/api/auth/me", { token, body: { theme: "blue" } });
    assert.deepEqual([bad.status, bad.body.detail], [422, "theme: must be one of dark, light, system"]);
  });

  it("refuses missing, unknown and logged-out tokens with 401", async (t) => {
    const s = await startTestService(t);
    const token = await s.signUp();
    assert.deepEqual((await s.api("GET", "/api/auth/me")).body, { detail: "unauthorized" });
    assert.equal((await s.api("GET", "/api/auth/me", { token: "nope" })).status, 401);
    assert.equal((await s.api("POST", "/api/auth/logout", { token, body: {} })).status, 200);
    assert.equal((await s.api("GET", "/api/auth/me", { token })).status, 401);
  });
});

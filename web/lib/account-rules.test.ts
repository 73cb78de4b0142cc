import { describe, expect, it } from "vitest";
import { displayNameOf, isValidDisplayName, normalizeDisplayName } from "./display-name.ts";
import { isValidEmail } from "./email-rule.ts";
import { findReferralCode, referralCookie, referralFromCookies } from "./referral.ts";
import { signInErrorKey } from "./sign-in-errors.ts";

describe("display-name rule", () => {
  it.each([
    ["  Иван   Петров  ", "Иван Петров", true],
    ["Пётр\t\nЁлкин", "Пётр Ёлкин", true],
    ["Anna-Maria 2", "Anna-Maria 2", true],
    ["Я", "Я", false],
    ["   a   ", "a", false],
    ["john_doe", "john_doe", false],
    ["Zoë", "Zoë", false],
    ["x".repeat(30), "x".repeat(30), true],
    ["x".repeat(31), "x".repeat(31), false],
    ["<b>", "<b>", false],
  ])("%j normalises to %j (valid: %s)", (input, normalised, valid) => {
    expect(normalizeDisplayName(input)).toBe(normalised);
    expect(isValidDisplayName(normalizeDisplayName(input))).toBe(valid);
  });

  it.each([
    [{ display_name: "  Мария ", email: "m@x.ru" }, "Мария"],
    [{ display_name: "   ", email: "anna.k@example.com" }, "Anna.k"],
    [{ email: "ёж@пример.рф" }, "Ёж"],
    [{ display_name: null, email: "" }, "друг"],
    [{ email: "@nolocal.com" }, "друг"],
    [{ display_name: 42, email: 7 }, "друг"],
    [null, "друг"],
  ])("shows %j as %j", (user, shown) => {
    expect(displayNameOf(user, "друг")).toBe(shown);
  });
});

describe("e-mail rule", () => {
  it.each([
    ["user@example.com", true],
    ["  user@example.com  ", true],
    ["a@b.co", true],
    ["a@b.c.de", true],
    ["a@b.c", false],
    ["a@bco", false],
    ["@b.com", false],
    ["a@@b.com", false],
    ["a b@c.com", false],
    ["a@b. co", false],
    ["", false],
  ])("%j is valid: %s", (email, valid) => {
    expect(isValidEmail(email)).toBe(valid);
  });
});

describe("referral code", () => {
  it.each([
    ["?ref=Abc-123", "quorix_ref=fromCookie", "Abc-123"],
    ["?ref=bad_code", "quorix_ref=fromCookie", "fromCookie"],
    ["?ref=bad!", "a=1; quorix_ref=fromCookie; b=2", "fromCookie"],
    ["?ref=" + "x".repeat(37), "", null],
    ["?ref=" + "x".repeat(36), "", "x".repeat(36)],
    ["", "", null],
    ["", "quorix_ref=evil%3Bpath", null],
    ["", "other_quorix_ref=abc", null],
    ["?ref=", "quorix_ref=", null],
  ])("query %j with cookies %j gives %j", (search, cookies, code) => {
    expect(findReferralCode(search, cookies)).toBe(code);
  });

  it("remembers a code for 30 days on the whole site and reads it back", () => {
    const cookie = referralCookie("Team-7");
    expect(cookie).toBe("quorix_ref=Team-7; max-age=2592000; path=/; SameSite=Lax");
    expect(referralFromCookies(cookie.split(";")[0]!)).toBe("Team-7");
  });
});

describe("sign-in error mapping", () => {
  it.each([
    ["code_invalid", "errCodeInvalid"],
    ["the code_expired, request a new one", "errCodeExpired"],
    ["too_many_attempts", "errTooManyAttempts"],
    ["rate_limited", "errRateLimited"],
    ["resend_too_early", "errRateLimited"],
    ["mail_unavailable", "errMailUnavailable"],
    // The longer code is looked for first, so "device_code_expired" is not read as "code_expired".
    ["device_code_expired", "deviceExpired"],
    ["code_expired after too_many_attempts", "errTooManyAttempts"],
    ["invalid_credentials", "errInvalidCredentials"],
    ["HTTP 502", null],
  ])("%j shows %j", (message, key) => {
    expect(signInErrorKey(message)).toBe(key);
  });
});

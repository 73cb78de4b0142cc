import assert from "node:assert/strict";
import { describe, it } from "node:test";
import { startTestService } from "./helpers.ts";

describe("device authorization", () => {
  it("starts a grant, shows its QR code, and gives a session once another device approves it", async (t) => {
    const s = await startTestService(t);
    const start = await s.api("POST", "/api/auth/device/start", { body: {} });
    assert.equal(start.status, 200);
    const { device_code, user_code, verify_url, interval, expires_in } = start.body;
    assert.equal(Buffer.from(device_code, "base64url").length, 32);
    assert.match(user_code, /^[A-HJ-NP-Z2-9]{4}-[A-HJ-NP-Z2-9]{4}$/);
    assert.equal(verify_url, `${s.url}/auth/device?uc=${user_code}`);
    assert.deepEqual([interval, expires_in], [5, 600]);

    const qr = await s.api("GET", `/api/auth/device/${encodeURIComponent(user_code)}/qr.svg`);
    assert.equal(qr.status, 200);
    assert.equal(qr.headers.get("content-type"), "image/svg+xml");
    assert.match(qr.body, /^<svg[^>]*xmlns="http:\/\/www.w3.org\/2000\/svg"/);
    assert.match(qr.body, /<path/);

    const pending = await s.api("POST", "/api/auth/device/poll", { body: { device_code } });
    assert.deepEqual(pending.body, { status: "pending" });
    const tooSoon = await s.api("POST", "/api/auth/device/poll", { body: { device_code } });
    assert.deepEqual([tooSoon.status, tooSoon.body.detail], [429, "rate_limited"]);
    assert.ok(Number(tooSoon.headers.get("retry-after")) >= 1);

    const unauthenticated = await s.api("POST", `/api/auth/device/${user_code}/approve?decision=authorize`, { body: {} });
    assert.equal(unauthenticated.status, 401);
    const token = await s.signUp("approver@example.com");
    const badDecision = await s.api("POST", `/api/auth/device/${user_code}/approve?decision=maybe`, { token, body: {} });
    assert.deepEqual([badDecision.status, badDecision.body.detail], [422, "decision: must be one of authorize, deny"]);
    const approved = await s.api("POST", `/api/auth/device/${user_code}/approve?decision=authorize`, { token, body: {} });
    assert.equal(approved.status, 200);
    const twice = await s.api("POST", `/api/auth/device/${user_code}/approve?decision=deny`, { token, body: {} });
    assert.deepEqual([twice.status, twice.body.detail], [409, "already_decided"]);

    s.clock.advance(5_000);
    const authorized = await s.api("POST", "/api/auth/device/poll", { body: { device_code } });
    assert.equal(authorized.body.status, "authorized");
    const me = await s.api("GET", "/api/auth/me", { token: authorized.body.access_token });
    assert.equal(me.body.email, "approver@example.com");
    s.clock.advance(5_000);
    const used = await s.api("POST", "/api/auth/device/poll", { body: { device_code } });
    assert.deepEqual([used.status, used.body.detail], [400, "device_code_expired"]);
  });

  it("reports a denial, and expiry as device_code_expired", async (t) => {
    const s = await startTestService(t);
    const token = await s.signUp();
    const denied = (await s.api("POST", "/api/auth/device/start", { body: {} })).body;
    await s.api("POST", `/api/auth/device/${denied.user_code.replace("-", "").toLowerCase()}/approve?decision=deny`, { token, body: {} });
    assert.deepEqual((await s.api("POST", "/api/auth/device/poll", { body: { device_code: denied.device_code } })).body, { status: "denied" });

    const late = (await s.api("POST", "/api/auth/device/start", { body: {} })).body;
    s.clock.advance(601_000);
    const poll = await s.api("POST", "/api/auth/device/poll", { body: { device_code: late.device_code } });
    assert.deepEqual([poll.status, poll.body.detail], [400, "device_code_expired"]);
    const approve = await s.api("POST", `/api/auth/device/${late.user_code}/approve?decision=authorize`, { token, body: {} });
    assert.deepEqual([approve.status, approve.body.detail], [410, "device_code_expired"]);
    assert.equal((await s.api("GET", `/api/auth/device/${late.user_code}/qr.svg`)).status, 404);
    const unknown = await s.api("POST", "/api/auth/device/ZZZZ-ZZZZ/approve?decision=authorize", { token, body: {} });
    assert.deepEqual([unknown.status, unknown.body.detail], [404, "device_code_expired"]);
    const missing = await s.api("POST", "/api/auth/device/poll", { body: {} });
    assert.deepEqual([missing.status, missing.body.detail], [422, "device_code: required"]);
  });

  it("caps the number of open grants", async (t) => {
    const s = await startTestService(t);
    const insert = s.service.ctx.db.prepare("INSERT INTO device_grants (device_code_hash, user_code, status, user_id, interval_s, created_at, expires_at) VALUES (?, ?, 'pending', NULL, 5, ?, ?)");
    const now = s.clock.now();
    for (let i = 0; i < 1000; i++) insert.run(`hash${i}`, `CODE-${String(i).padStart(4, "0")}`, now, now + 600_000);
    const refused = await s.api("POST", "/api/auth/device/start", { body: {} });
    assert.deepEqual([refused.status, refused.body.detail, refused.headers.get("retry-after")], [429, "rate_limited", "60"]);
    s.clock.advance(601_000);
    assert.equal((await s.api("POST", "/api/auth/device/start", { body: {} })).status, 200);
  });
});

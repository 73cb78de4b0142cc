import assert from "node:assert/strict";
import { existsSync, readdirSync, symlinkSync } from "node:fs";
import path from "node:path";
import { after, before, describe, it } from "node:test";
import { startTestService, type TestService } from "./helpers.ts";

/** Attacks on accounts and on the files the service writes, each as an attacker would send it. */
describe("abuse of registration, sign-in, uploads and the editor", () => {
  let s: TestService;
  const cleanups: (() => unknown)[] = [];
  before(async () => {
    s = await startTestService({ after: (fn: () => unknown) => cleanups.push(fn) });
  });
  after(async () => {
    for (const cleanup of cleanups) await cleanup();
  });

  it("registering a pending address again keeps the password the owner registered with", async () => {
    const email = "owner@example.com";
    await s.api("POST", "/api/auth/register", { body: { email, password: "owner-password", display_name: "Owner" } });
    const again = await s.api("POST", "/api/auth/register", { body: { email, password: "attacker-password", display_name: "Mallory" } });
    assert.equal(again.status, 200);
    const [mail] = (await s.api("GET", `/dev/mailbox?email=${email}`)).body;
    assert.equal((await s.api("POST", "/api/auth/verify", { body: { email, code: mail.code } })).status, 200);
    const attacker = await s.api("POST", "/api/auth/login", { body: { email, password: "attacker-password" } });
    assert.deepEqual([attacker.status, attacker.body.detail], [401, "invalid_credentials"]);
    const owner = await s.api("POST", "/api/auth/login", { body: { email, password: "owner-password" } });
    assert.equal(owner.status, 200);
    const me = await s.api("GET", "/api/auth/me", { token: owner.body.access_token });
    assert.equal(me.body.display_name, "Owner");
  });

  it("60 parallel wrong passwords stop at the lockout of 10", async () => {
    const email = "target@example.com";
    await s.signUp(email, "right-password");
    const answers = await Promise.all(Array.from({ length: 60 }, () =>
      s.api("POST", "/api/auth/login", { body: { email, password: "wrong-password" } })));
    const statuses = answers.map((answer) => answer.status);
    assert.equal(statuses.filter((status) => status === 401).length, 10);
    assert.equal(statuses.filter((status) => status === 429).length, 50);
    const right = await s.api("POST", "/api/auth/login", { body: { email, password: "right-password" } });
    assert.deepEqual([right.status, right.body.detail], [429, "rate_limited"], "the lockout holds for the right password too");
  });

  it("a right password does not count as a failure, an unconfirmed one neither", async () => {
    const email = "steady@example.com";
    const token = await s.signUp(email, "right-password");
    assert.ok(token);
    for (let i = 0; i < 12; i++) {
      assert.equal((await s.api("POST", "/api/auth/login", { body: { email, password: "right-password" } })).status, 200);
    }
    await s.api("POST", "/api/auth/register", { body: { email: "later@example.com", password: "later-password", display_name: "Later" } });
    for (let i = 0; i < 12; i++) {
      const early = await s.api("POST", "/api/auth/login", { body: { email: "later@example.com", password: "later-password" } });
      assert.deepEqual([early.status, early.body.detail], [403, "email_not_verified"]);
    }
  });

  it("uploads follow the editor's file-name rule", async () => {
    const token = await s.signUp();
    const project = (await s.api("POST", "/api/projects", { token, body: { name: "Uploads" } })).body;
    const folder = path.join(s.dataDir, "workspace", project.project_dir.split("/").pop());
    const elsewhere = path.join(s.dataDir, "elsewhere.txt");
    symlinkSync(elsewhere, path.join(folder, "link.txt"));
    const data = Buffer.from("x").toString("base64");
    const cases: [string, number, string | null][] = [
      [".git", 422, "filename: must not be inside .git"],
      [".GIT.", 422, "filename: must not be inside .git"],
      ["git~1", 422, "filename: must not be inside .git"],
      ["a".repeat(300), 422, "filename: must be at most 255 characters"],
      ["a".repeat(250), 200, null], // cut to 200 characters
      ["я".repeat(200), 422, "filename: names must be at most 255 bytes"],
      ["link.txt", 200, null],
    ];
    for (const [filename, status, detail] of cases) {
      const answer = await s.api("POST", "/api/upload", { token, body: { filename, data_b64: data, dir: project.project_dir } });
      assert.equal(answer.status, status, filename);
      if (detail) assert.equal(answer.body.detail, detail);
    }
    assert.ok(!existsSync(elsewhere), "the planted link was not written through");
    assert.deepEqual(readdirSync(folder).sort(), ["a".repeat(200), "link (2).txt", "link.txt"].sort());
  });

  it("the editor answers over-long names with 422 and a detail, not 500", async () => {
    const token = await s.signUp();
    const project = (await s.api("POST", "/api/projects", { token, body: { name: "Editor" } })).body;
    const slug = project.project_dir.split("/").pop();
    const cases: [string, string][] = [
      [`${slug}/${"n".repeat(300)}.txt`, "path: names must be at most 255 bytes"],
      [`${slug}/${Array.from({ length: 30 }, () => "d".repeat(200)).join("/")}/f.txt`, "path: must be at most 1024 characters"],
    ];
    for (const [given, detail] of cases) {
      const answer = await s.api("POST", "/api/workspace/file", { token, body: { path: given, content: "x" } });
      assert.deepEqual([answer.status, answer.body.detail], [422, detail]);
    }
    const folder = path.join(s.dataDir, "workspace", slug);
    assert.deepEqual(readdirSync(folder), [], "nothing was made");
  });
});

import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { request } from "node:http";
import { connect } from "node:net";
import os from "node:os";
import path from "node:path";
import { describe, it } from "node:test";
import { fileURLToPath } from "node:url";
import { startTestService, waitFor } from "./helpers.ts";

const serviceDir = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "..");

/** A raw request, for headers fetch will not send (Host) and bodies cut short. */
function raw(url: string, options: { method?: string; path: string; headers?: Record<string, string>; body?: string }): Promise<{ status: number; body: string; headers: Record<string, string | string[] | undefined> }> {
  const target = new URL(url);
  return new Promise((resolve, reject) => {
    const req = request({ host: target.hostname, port: target.port, method: options.method ?? "GET", path: options.path, headers: options.headers }, (res) => {
      let body = "";
      res.on("data", (chunk) => (body += chunk));
      res.on("end", () => resolve({ status: res.statusCode ?? 0, body, headers: res.headers }));
    });
    req.on("error", reject);
    req.end(options.body);
  });
}

describe("http conventions", () => {
  it("answers errors as JSON with detail: unknown route, wrong method, bad JSON, wrong body type, too large", async (t) => {
    const s = await startTestService(t);
    const token = await s.signUp();
    assert.deepEqual(await s.api("GET", "/api/nothing/here").then((a) => [a.status, a.body]), [404, { detail: "not_found" }]);
    const method = await s.api("DELETE", "/api/presets", { token });
    assert.deepEqual([method.status, method.body.detail, method.headers.get("allow")], [405, "method_not_allowed", "GET"]);
    assert.deepEqual(await s.api("POST", "/api/projects", { token, raw: "{oops" }).then((a) => [a.status, a.body]), [400, { detail: "invalid_json" }]);
    assert.deepEqual(await s.api("POST", "/api/projects", { token, raw: "[1,2]" }).then((a) => [a.status, a.body]), [422, { detail: "body: must be a JSON object" }]);
    assert.deepEqual(await s.api("POST", "/api/projects", { token, raw: "name=x", headers: { "content-type": "text/plain" } }).then((a) => [a.status, a.body]), [415, { detail: "unsupported_media_type" }]);
    const big = await s.api("POST", "/api/projects", { token, body: { name: "x".repeat(2 << 20) } });
    assert.deepEqual([big.status, big.body], [413, { detail: "payload_too_large" }]);
    assert.equal((await s.api("GET", "/api/tasks/%E0%A4%A", { token })).status, 404);
    assert.equal((await s.api("GET", "/ws/tasks/x")).status, 426);
  });

  it("answers CORS only for the desktop origin and the service's own origin", async (t) => {
    const s = await startTestService(t);
    for (const origin of ["quorix://localhost", s.url]) {
      const answer = await s.api("GET", "/api/llm/models", { headers: { origin } });
      assert.equal(answer.headers.get("access-control-allow-origin"), origin);
      const preflight = await fetch(`${s.url}/api/tasks`, { method: "OPTIONS", headers: { origin, "access-control-request-method": "POST", "access-control-request-headers": "authorization,content-type" } });
      assert.equal(preflight.status, 204);
      assert.match(preflight.headers.get("access-control-allow-headers") ?? "", /Authorization/);
      // The desktop page sends creating requests with their idempotency key across origins.
      assert.match(preflight.headers.get("access-control-allow-headers") ?? "", /Idempotency-Key/);
      assert.match(preflight.headers.get("access-control-allow-methods") ?? "", /PATCH/);
    }
    const foreign = await s.api("GET", "/api/llm/models", { headers: { origin: "https://evil.example" } });
    assert.equal(foreign.headers.get("access-control-allow-origin"), null);
    const foreignPreflight = await fetch(`${s.url}/api/tasks`, { method: "OPTIONS", headers: { origin: "https://evil.example", "access-control-request-method": "POST" } });
    assert.equal(foreignPreflight.status, 403);
    const limited = await s.api("POST", "/api/auth/login", { body: { email: "nobody@example.com", password: "x" }, headers: { origin: "quorix://localhost" } });
    assert.equal(limited.headers.get("access-control-expose-headers"), "Retry-After");
  });

  it("refuses host names other than loopback ones (DNS rebinding)", async (t) => {
    const s = await startTestService(t);
    const port = new URL(s.url).port;
    assert.equal((await raw(s.url, { path: "/api/llm/models", headers: { host: `localhost:${port}` } })).status, 200);
    const rebound = await raw(s.url, { path: "/api/llm/models", headers: { host: `attacker.example:${port}` } });
    assert.deepEqual([rebound.status, JSON.parse(rebound.body)], [421, { detail: "invalid_host" }]);
  });

  it("leaves no trace of a request whose client went away before sending its whole body", async (t) => {
    const s = await startTestService(t);
    const token = await s.signUp();
    const target = new URL(s.url);
    await new Promise<void>((resolve) => {
      const req = request({ host: target.hostname, port: target.port, method: "POST", path: "/api/projects", headers: { authorization: `Bearer ${token}`, "content-type": "application/json", "content-length": "100" } });
      req.on("error", () => resolve());
      req.write('{"name": "half');
      setTimeout(() => {
        req.destroy();
        resolve();
      }, 100);
    });
    await new Promise((resolve) => setTimeout(resolve, 100));
    assert.deepEqual((await s.api("GET", "/api/projects", { token })).body, []);
    assert.equal((await s.api("GET", "/api/llm/models")).status, 200);
  });
});

describe("hostile requests", () => {
  it("survives malformed request lines and upgrades", async (t) => {
    const s = await startTestService(t);
    const target = new URL(s.url);
    const send = (text: string): Promise<string> => new Promise((resolve) => {
      const socket = connect(Number(target.port), target.hostname, () => socket.end(text));
      let answer = "";
      socket.on("data", (chunk) => (answer += chunk));
      socket.on("close", () => resolve(answer));
      socket.on("error", () => resolve(answer));
    });
    const upgrade = "Connection: Upgrade\r\nUpgrade: websocket\r\nSec-WebSocket-Version: 13\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n";
    await send(`GET http://[ HTTP/1.1\r\nHost: 127.0.0.1\r\n${upgrade}\r\n`);
    await send(`GET /ws/tasks/%E0%A4%A?ticket=x HTTP/1.1\r\nHost: 127.0.0.1\r\n${upgrade}\r\n`);
    await send("GET /api/tasks HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: -5\r\n\r\n");
    await send("\u0000\u0001garbage\r\n\r\n");
    assert.equal((await s.api("GET", "/api/llm/models")).status, 200);
  });
});

describe("static website (--web)", () => {
  it("resolves /x to x, x.html or x/index.html with media types, and serves 404.html otherwise", async (t) => {
    const web = mkdtempSync(path.join(os.tmpdir(), "quorix-web-"));
    t.after(() => rmSync(web, { recursive: true, force: true }));
    mkdirSync(path.join(web, "workspace"));
    mkdirSync(path.join(web, "_next", "static"), { recursive: true });
    writeFileSync(path.join(web, "index.html"), "<h1>home</h1>");
    writeFileSync(path.join(web, "login.html"), "<h1>login</h1>");
    writeFileSync(path.join(web, "workspace", "index.html"), "<h1>workspace</h1>");
    writeFileSync(path.join(web, "_next", "static", "app.js"), "console.log(1)");
    writeFileSync(path.join(web, "404.html"), "<h1>missing</h1>");
    writeFileSync(path.join(web, "font.woff2"), "w");
    const s = await startTestService(t, { webDir: web });
    const cases: [string, number, string, string][] = [
      ["/", 200, "text/html; charset=utf-8", "<h1>home</h1>"],
      ["/login", 200, "text/html; charset=utf-8", "<h1>login</h1>"],
      ["/workspace", 200, "text/html; charset=utf-8", "<h1>workspace</h1>"],
      ["/workspace/", 200, "text/html; charset=utf-8", "<h1>workspace</h1>"],
      ["/_next/static/app.js", 200, "text/javascript; charset=utf-8", "console.log(1)"],
      ["/font.woff2", 200, "font/woff2", "w"],
      ["/nope", 404, "text/html; charset=utf-8", "<h1>missing</h1>"],
      ["/%2e%2e/%2e%2e/etc/passwd", 404, "text/html; charset=utf-8", "<h1>missing</h1>"],
    ];
    for (const [p, status, type, body] of cases) {
      const answer = await raw(s.url, { path: p });
      assert.deepEqual([answer.status, answer.headers["content-type"], answer.body], [status, type, body], p);
    }
    assert.equal((await raw(s.url, { path: "/_next/static/app.js" })).headers["cache-control"], "public, max-age=31536000, immutable");
    assert.equal((await s.api("GET", "/api/nope")).body.detail, "not_found");
  });
});

describe("command line", () => {
  it("prints the bound address first, refuses public hosts without --public, and stops on SIGTERM", async (t) => {
    const data = mkdtempSync(path.join(os.tmpdir(), "quorix-cli-"));
    t.after(() => rmSync(data, { recursive: true, force: true }));
    const tsx = path.join(serviceDir, "..", "node_modules", ".bin", "tsx");
    const refused = spawn(tsx, ["src/main.ts", "--host", "0.0.0.0", "--data", data], { cwd: serviceDir });
    let refusal = "";
    refused.stderr.on("data", (chunk) => (refusal += chunk));
    assert.equal(await new Promise((resolve) => refused.on("exit", resolve)), 2);
    assert.match(refusal, /^refusing non-loopback --host 0\.0\.0\.0 without --public/);

    const child = spawn(tsx, ["src/main.ts", "--port", "0", "--dev", "--seed-demo", "--fast", "--data", data, "--quiet"], { cwd: serviceDir });
    t.after(() => child.kill("SIGKILL"));
    let out = "";
    const url = await new Promise<string>((resolve, reject) => {
      child.stdout.on("data", (chunk) => {
        out += chunk;
        const first = out.split("\n")[0]!;
        if (out.includes("\n")) resolve(/^QUORIX service listening on (http:\/\/127\.0\.0\.1:\d+)$/.exec(first)?.[1] ?? reject(new Error(first)) ?? "");
      });
      child.on("exit", (code) => reject(new Error(`exited ${code}`)));
    });
    const login = await fetch(`${url}/api/auth/login`, { method: "POST", headers: { "content-type": "application/json" }, body: JSON.stringify({ email: "demo@quorix.local", password: "quorix-demo" }) });
    assert.equal(login.status, 200);
    const demo = { authorization: `Bearer ${((await login.json()) as { access_token: string }).access_token}` };
    const projects = (await (await fetch(`${url}/api/projects`, { headers: demo })).json()) as { name: string; project_dir: string }[];
    assert.deepEqual(projects.map((project) => project.project_dir).sort(), ["/workspace/bot-podderzhki", "/workspace/demo-api"]);
    const seeded = await waitFor(async () => {
      const tasks = (await (await fetch(`${url}/api/tasks`, { headers: demo })).json()) as { title: string; status: string }[];
      return tasks[0]?.status === "done" ? tasks : undefined;
    }, 20_000, "the demo chat");
    assert.deepEqual(seeded.map((task) => task.title), ["Эндпоинт /version"]);
    assert.match(out, /demo account: demo@quorix\.local \/ quorix-demo/);
    child.kill("SIGTERM");
    assert.equal(await new Promise((resolve) => child.on("exit", (code) => resolve(code))), 0);
  });
});

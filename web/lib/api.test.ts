import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { API_BASE, ApiError, api, apiRequest, clearToken, getToken, RequestTimeoutError, setToken, takeSessionEnded, wsUrl } from "./api.ts";

interface Sent {
  url: string;
  method: string;
  headers: Headers;
  body: string | undefined;
}

/** Fake `fetch` at the network boundary: records each request and answers from a queue. */
function fakeFetch(...answers: Array<Response | Error>) {
  const sent: Sent[] = [];
  const fn = vi.fn(async (url: string, init: RequestInit = {}) => {
    sent.push({
      url,
      method: init.method ?? "GET",
      headers: new Headers(init.headers),
      body: init.body as string | undefined,
    });
    const next = answers.shift() ?? new Response("{}", { status: 200 });
    if (next instanceof Error) throw next;
    return next;
  });
  vi.stubGlobal("fetch", fn);
  return sent;
}

function answer(status: number, body: string, headers: Record<string, string> = {}) {
  return new Response(body, { status, headers });
}

function setPage(path: string) {
  (window as unknown as { happyDOM: { setURL(url: string): void } }).happyDOM.setURL("http://localhost:3000" + path);
}

function installBridge() {
  window.__QUORIX__ = {
    invoke: vi.fn(async () => null) as never,
    listen: () => () => {},
    appVersion: async () => "0.9.36",
    checkUpdate: async () => null,
    restart: async () => {},
  };
}

async function caught(promise: Promise<unknown>): Promise<ApiError> {
  try {
    await promise;
  } catch (err) {
    return err as ApiError;
  }
  throw new Error("expected the request to fail");
}

beforeEach(() => {
  setPage("/workspace/");
});

afterEach(() => {
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
  delete window.__QUORIX__;
  localStorage.clear();
});

describe("session token", () => {
  it("is empty without a session, stored under quorix_token, and removed by clearToken", () => {
    expect(getToken()).toBe("");
    setToken("t-1");
    expect(localStorage.getItem("quorix_token")).toBe("t-1");
    expect(getToken()).toBe("t-1");
    clearToken();
    expect(localStorage.getItem("quorix_token")).toBeNull();
    expect(getToken()).toBe("");
  });
});

describe("apiRequest", () => {
  it.each([
    { call: () => api.get("/tasks"), method: "GET", body: undefined },
    { call: () => api.post("/tasks"), method: "POST", body: "{}" },
    { call: () => api.post("/tasks", { title: "a" }), method: "POST", body: '{"title":"a"}' },
    { call: () => api.patch("/tasks/1", { title: "b" }), method: "PATCH", body: '{"title":"b"}' },
    { call: () => api.put("/projects/1", { name: "c" }), method: "PUT", body: '{"name":"c"}' },
    { call: () => api.del("/tasks/1"), method: "DELETE", body: undefined },
  ])("$method sends $body to API_BASE with the JSON content type", async ({ call, method, body }) => {
    const sent = fakeFetch();
    await call();
    expect(sent).toHaveLength(1);
    expect(sent[0].url.startsWith(API_BASE + "/")).toBe(true);
    expect(sent[0].method).toBe(method);
    expect(sent[0].body).toBe(body);
    expect(sent[0].headers.get("content-type")).toBe("application/json");
  });

  it("sends the bearer token read anew for each request, and none without a session", async () => {
    const sent = fakeFetch();
    await api.get("/a");
    setToken("tok-1");
    await api.get("/b");
    setToken("tok-2");
    await api.get("/c");
    expect(sent.map((s) => s.headers.get("authorization"))).toEqual([null, "Bearer tok-1", "Bearer tok-2"]);
  });

  it("lets the caller's headers override the content type", async () => {
    const sent = fakeFetch();
    await apiRequest("/upload", { method: "POST", body: "x", headers: { "content-type": "text/csv", "X-Extra": "1" } });
    expect(sent[0].headers.get("content-type")).toBe("text/csv");
    expect(sent[0].headers.get("x-extra")).toBe("1");
  });

  it.each([
    { body: '{"id":"p1"}', expected: { id: "p1" } },
    { body: '[{"id":"p1"}]', expected: [{ id: "p1" }] },
    { body: "", expected: {} },
    { body: "<html>ok</html>", expected: {} },
  ])("a 2xx answer $body returns $expected", async ({ body, expected }) => {
    fakeFetch(answer(200, body));
    expect(await api.get("/x")).toEqual(expected);
  });

  it.each([
    { status: 502, body: "", retry: null, message: "HTTP 502", detail: undefined, retryAfter: undefined },
    { status: 400, body: '{"detail":""}', retry: null, message: "HTTP 400", detail: undefined, retryAfter: undefined },
    { status: 422, body: '{"detail":"mail_unavailable"}', retry: null, message: "mail_unavailable", detail: undefined, retryAfter: undefined },
    {
      status: 400,
      body: '{"detail":{"code":"limits_exhausted","reset_at":"2026-01-01T00:00:00Z"}}',
      retry: null,
      message: "HTTP 400",
      detail: { code: "limits_exhausted", reset_at: "2026-01-01T00:00:00Z" },
      retryAfter: undefined,
    },
    { status: 422, body: '{"detail":[{"loc":["email"]}]}', retry: null, message: "HTTP 422", detail: [{ loc: ["email"] }], retryAfter: undefined },
    { status: 500, body: '{"detail":null}', retry: null, message: "HTTP 500", detail: undefined, retryAfter: undefined },
    { status: 500, body: '{"detail":42}', retry: null, message: "HTTP 500", detail: undefined, retryAfter: undefined },
    { status: 503, body: "Service Unavailable", retry: null, message: "HTTP 503", detail: undefined, retryAfter: undefined },
    { status: 429, body: '{"detail":"rate_limited"}', retry: "120", message: "rate_limited", detail: undefined, retryAfter: 120 },
    { status: 429, body: "{}", retry: "1.5", message: "HTTP 429", detail: undefined, retryAfter: 1 },
    { status: 429, body: "{}", retry: "0", message: "HTTP 429", detail: undefined, retryAfter: undefined },
    { status: 429, body: "{}", retry: "soon", message: "HTTP 429", detail: undefined, retryAfter: undefined },
    { status: 429, body: "{}", retry: "-3", message: "HTTP 429", detail: undefined, retryAfter: undefined },
    { status: 401, body: '{"detail":"invalid_credentials"}', retry: null, message: "invalid_credentials", detail: undefined, retryAfter: undefined },
  ])("$status with $body and retry-after $retry raises '$message'", async ({ status, body, retry, message, detail, retryAfter }) => {
    fakeFetch(answer(status, body, retry === null ? {} : { "retry-after": retry }));
    // A 401 stays an ordinary error on paths under /auth/.
    const err = await caught(api.post("/auth/login", { email: "a@b.c" }));
    expect(err).toBeInstanceOf(ApiError);
    expect(err.message).toBe(message);
    expect(err.status).toBe(status);
    expect(err.detail).toEqual(detail);
    expect("detail" in err).toBe(detail !== undefined);
    expect(err.retryAfter).toBe(retryAfter);
    expect("retryAfter" in err).toBe(retryAfter !== undefined);
  });

  it("passes a transport failure through unwrapped, abort name intact", async () => {
    const abort = new DOMException("The operation was aborted.", "AbortError");
    fakeFetch(abort);
    const err = await caught(api.get("/tasks"));
    expect(err).toBe(abort);
    expect(err.name).toBe("AbortError");
  });
});

describe("idempotency key and time-out", () => {
  it("sends the caller's key on creating requests and none otherwise", async () => {
    const sent = fakeFetch();
    await api.post("/tasks", { title: "x" }, { idempotencyKey: "k-1" });
    await api.post("/tasks", { title: "x" });
    expect(sent.map((r) => r.headers.get("Idempotency-Key"))).toEqual(["k-1", null]);
  });

  it("ends a request that never answers with a time-out error, and a cancel stays a cancel", async () => {
    // A fetch that answers only to its signal, like a connection the network holds open.
    vi.stubGlobal("fetch", (_url: string, init: RequestInit) =>
      new Promise((_, fail) => init.signal!.addEventListener("abort", () => fail(init.signal!.reason ?? new DOMException("aborted", "AbortError")))),
    );
    const late = await caught(api.get("/tasks", { timeoutMs: 5 }));
    expect(late).toBeInstanceOf(RequestTimeoutError);
    expect(late.name).toBe("TimeoutError");
    const controller = new AbortController();
    const cancelled = caught(api.get("/tasks", { signal: controller.signal, timeoutMs: 60_000 }));
    controller.abort();
    expect((await cancelled).name).toBe("AbortError");
  });
});

describe("invalid session", () => {
  it.each([
    { where: "host, workspace page", desktop: true, page: "/workspace/", path: "/tasks", ends: true },
    { where: "host, map page", desktop: true, page: "/map/", path: "/projects", ends: true },
    { where: "browser, partners page", desktop: false, page: "/partners/", path: "/referrals/me", ends: true },
    { where: "browser, sign-in page", desktop: false, page: "/login/", path: "/tasks", ends: false },
    { where: "host, sign-in page without slash", desktop: true, page: "/login", path: "/tasks", ends: false },
    { where: "browser, auth path", desktop: false, page: "/workspace/", path: "/auth/me", ends: false },
    { where: "host, auth path", desktop: true, page: "/workspace/", path: "/auth/code/verify", ends: false },
  ])("401 of $path in $where", async ({ desktop, page, path, ends }) => {
    setPage(page);
    if (desktop) installBridge();
    const replace = vi.spyOn(window.location, "replace").mockImplementation(() => {});
    const assign = vi.spyOn(window.location, "assign").mockImplementation(() => {});
    setToken("tok");
    fakeFetch(answer(401, '{"detail":"token expired"}'));

    const err = await caught(api.get(path));

    expect(err).toBeInstanceOf(ApiError);
    if (ends) {
      expect(err.message).toBe("unauthorized");
      expect(["status", "detail", "retryAfter"].filter((k) => k in err)).toEqual([]);
      expect(localStorage.getItem("quorix_token")).toBeNull();
      expect(replace.mock.calls).toEqual(desktop ? [["/workspace"]] : []);
      expect(assign.mock.calls).toEqual(desktop ? [] : [["/login"]]);
      expect(takeSessionEnded()).toBe(true);
    } else {
      expect(takeSessionEnded()).toBe(false);
      expect(err.message).toBe("token expired");
      expect(err.status).toBe(401);
      expect(getToken()).toBe("tok");
      expect(replace).not.toHaveBeenCalled();
      expect(assign).not.toHaveBeenCalled();
    }
  });
});

describe("wsUrl", () => {
  it.each([
    { path: "/ws/tasks/7", ticket: "abc", expected: "ws://127.0.0.1:8787/ws/tasks/7?ticket=abc" },
    { path: "/ws/terminal?cwd=%2Fhome", ticket: "abc", expected: "ws://127.0.0.1:8787/ws/terminal?cwd=%2Fhome&ticket=abc" },
    { path: "/ws/tasks/7", ticket: "a+b/c=&d", expected: "ws://127.0.0.1:8787/ws/tasks/7?ticket=a%2Bb%2Fc%3D%26d" },
  ])("$path with ticket $ticket", async ({ path, ticket, expected }) => {
    setToken("tok");
    const sent = fakeFetch(answer(200, JSON.stringify({ ticket, expires_in: 60 })));
    // The build origin of the test run is the default reference service address.
    expect(await wsUrl(path)).toBe(expected);
    expect(sent[0]).toMatchObject({ url: API_BASE + "/auth/ws-ticket", method: "POST", body: "{}" });
    expect(sent[0].headers.get("authorization")).toBe("Bearer tok");
  });

  it("asks for a fresh ticket on every call", async () => {
    fakeFetch(answer(200, '{"ticket":"one"}'), answer(200, '{"ticket":"two"}'));
    expect(await wsUrl("/ws/tasks/1")).toMatch(/ticket=one$/);
    expect(await wsUrl("/ws/tasks/1")).toMatch(/ticket=two$/);
  });

  it.each([
    { status: 429, body: '{"detail":"rate_limited"}', message: "rate_limited" },
    { status: 200, body: "{}", message: "no websocket ticket in the service's answer" },
  ])("fails with '$message' when the ticket request answers $status $body", async ({ status, body, message }) => {
    fakeFetch(answer(status, body));
    await expect(wsUrl("/ws/tasks/1")).rejects.toThrow(message);
  });
});

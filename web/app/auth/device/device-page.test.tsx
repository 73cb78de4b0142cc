import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { cleanup, fireEvent, render, screen } from "@testing-library/preact";
import { advance, fakeService, settle, useFakeClock, type FakeReply } from "../../../components/fake-service.testing.ts";
import { clearToken, getToken, setToken } from "../../../lib/api.ts";
import { ApprovingView, RequestingView } from "./device-page.tsx";

let assign: ReturnType<typeof vi.spyOn>;

beforeEach(() => {
  useFakeClock();
  clearToken();
  assign = vi.spyOn(window.location, "assign").mockImplementation(() => {});
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
  clearToken();
});

const START = { device_code: "dc-1", user_code: "WXYZ-2345", verify_url: "", expires_in: 600 };

describe("device sign-in, requesting view", () => {
  it.each([
    [5, 5000],
    [undefined, 3000],
  ])("with interval %s polls every %d ms", async (interval, every) => {
    const service = fakeService({
      "POST /auth/device/start": [{ body: { ...START, interval } }],
      "POST /auth/device/poll": [{ body: { status: "pending" } }],
    });
    render(<RequestingView />);
    await settle();
    expect(screen.getByText("WXYZ-2345")).toBeTruthy();
    expect(screen.getByRole("img", { name: "QR" }).getAttribute("src")).toBe("http://127.0.0.1:8787/api/auth/device/WXYZ-2345/qr.svg");
    await advance(every - 1);
    expect(service.calls("POST", "/auth/device/poll").length).toBe(0);
    await advance(1);
    expect(service.calls("POST", "/auth/device/poll")).toEqual([{ method: "POST", path: "/auth/device/poll", body: { device_code: "dc-1" } }]);
    await advance(every * 2);
    expect(service.calls("POST", "/auth/device/poll").length).toBe(3);
  });

  it("stores the session when authorized and opens the workspace 1.2 s later", async () => {
    fakeService({
      "POST /auth/device/start": [{ body: { ...START, interval: 5 } }],
      "POST /auth/device/poll": [{ body: { status: "authorized", access_token: "tok-9" } }],
    });
    render(<RequestingView />);
    await settle();
    await advance(5000);
    expect(getToken()).toBe("tok-9");
    expect(screen.getByText("Вход выполнен. Открываем рабочую среду…")).toBeTruthy();
    // The 1.2 s hand-off, written out: a wrong constant must fail here.
    await advance(1199);
    expect(assign).not.toHaveBeenCalled();
    await advance(1);
    expect(assign).toHaveBeenCalledWith("/workspace");
  });

  const endings: [string, FakeReply[], string, number][] = [
    ["denied", [{ body: { status: "denied" } }], "Вход отклонён", 1],
    ["expired", [{ status: 400, body: { detail: "device_code_expired" } }], "Код истёк. Запустите вход заново.", 1],
    // A refused or failed poll is passing: the next one decides.
    ["passing failures", [{ status: 429, body: { detail: "rate_limited" } }, { status: 502 }, { body: { status: "denied" } }], "Вход отклонён", 3],
  ];
  it.each(endings)("%s", async (_name, polls, text, count) => {
    const service = fakeService({ "POST /auth/device/start": [{ body: { ...START, interval: 5 } }], "POST /auth/device/poll": polls });
    render(<RequestingView />);
    await settle();
    for (let i = 0; i < 6; i++) await advance(5000);
    expect(screen.getByText(text)).toBeTruthy();
    expect(service.calls("POST", "/auth/device/poll").length).toBe(count);
  });

  it("shows a failed start as text, never as the service's code", async () => {
    fakeService({ "POST /auth/device/start": [{ status: 503, body: { detail: "device_flow_off" } }] });
    render(<RequestingView />);
    await settle();
    expect(screen.getByText("Сервис временно недоступен. Попробуйте чуть позже")).toBeTruthy();
  });
});

describe("device sign-in, approving view", () => {
  it.each([
    ["Разрешить вход", {}, "authorize", "Готово. Вернитесь к приложению."],
    ["Отклонить", {}, "deny", "Вход отклонён"],
    ["Разрешить вход", { status: 410, body: { detail: "device_code_expired" } }, "authorize", "Код истёк. Запустите вход заново."],
    ["Разрешить вход", { status: 409, body: { detail: "already_decided" } }, "authorize", "Этот запрос на вход уже обработан"],
  ] as const)("%s answered %j", async (button, reply, decision, text) => {
    setToken("tok-1");
    const service = fakeService({ "POST /auth/device/AB%2FCD/approve": [reply] });
    render(<ApprovingView userCode="AB/CD" />);
    fireEvent.click(screen.getByRole("button", { name: button }));
    await settle();
    expect(service.requests.map((r) => r.path)).toEqual([`/auth/device/AB%2FCD/approve?decision=${decision}`]);
    expect(screen.getByText(text)).toBeTruthy();
  });
});

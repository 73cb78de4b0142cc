/**
 * The chat following a long task, in headless Chromium (printed, never asserted): a 60-second task
 * that produces 200 events (plans, status lines, commands, writes, summaries) and streams a
 * 12 000-character report in 2-character frames every 10 ms, drawn by the real workspace page.
 *  - main-thread busy time per second of the task (Chrome's Performance metrics, TaskDuration):
 *    budget ≤ 100 ms;
 *  - redraws of the streamed text per second (a MutationObserver marking each change of the
 *    streamed message with performance.mark): budget ≤ 25, mean and worst second.
 * The page, the session and the ticket are the reference service's; only the task's own answers
 * (task, events, approvals) and its stream are played by this script, so their timing is exact.
 * Usage: npx tsx bench/chat_task_stream.ts [--seconds 60] [--events 200] [--chars 12000]
 */
import type { AddressInfo } from "node:net";
import { WebSocketServer } from "ws";
import { option } from "./bench-options.ts";
import { launchBrowser } from "../tests/e2e/browser.ts";
import { startSiteService } from "../tests/e2e/account-harness.ts";

const SECONDS = option("seconds", 60);
const EVENTS = option("events", 200);
const CHARS = option("chars", 12000);
const FRAME_MS = 10;
const TASK_ID = "bench-task";

/** The i-th of the task's events, cycling through the kinds the chat converts or reads. */
function eventAt(i: number, ts: string) {
  const kinds = [
    { kind: "step_status", data: { status: "thinking", step: i } },
    { kind: "step_status", data: { status: "editing", files: [`src/module_${i}.py`] } },
    { kind: "command_result", data: { cmd: ["bash", "-lc", `pytest tests/test_${i}.py -q`], executor: "local", exit_code: i % 7 === 0 ? 1 : 0, stdout: `collected ${i} items\n` + ".".repeat(60) + "\n" + `${i} passed in 0.${i}s`, stderr: "" } },
    { kind: "patch_applied", data: { results: [{ path: `src/module_${i}.py`, ok: true }, { path: `tests/test_${i}.py`, ok: i % 11 !== 0 }] } },
    { kind: "step_summary", data: { summary: `Step ${i}: module_${i} written and its tests pass.` } },
  ];
  if (i === 0) return { seq: 1, kind: "plan_ready", data: { plan: Array.from({ length: 8 }, (_, n) => ({ name: `Step ${n + 1}`, detail: "write and test a module" })) }, ts };
  return { seq: i + 1, ...kinds[i % kinds.length]!, ts };
}

const progress = (what: string) => console.error(`[${new Date().toISOString().slice(11, 19)}] ${what}`);

async function main() {
progress("building the site and starting the service");
const service = await startSiteService();
const browser = await launchBrowser();
try {
  const token = await service.signIn(`bench-${Date.now()}@example.com`);
  await fetch(service.url + "/api/projects", {
    method: "POST",
    headers: { "Content-Type": "application/json", Authorization: "Bearer " + token },
    body: JSON.stringify({ name: "Bench" }),
  });
  const page = await browser.context.newPage();
  await page.setViewportSize({ width: 1440, height: 900 });
  await page.addInitScript((tok) => localStorage.setItem("quorix_token", tok), token);

  let startedAt = 0;
  const elapsed = () => (startedAt === 0 ? 0 : Date.now() - startedAt);
  const durationMs = SECONDS * 1000;
  const created = new Date().toISOString();
  const events = Array.from({ length: EVENTS }, (_, i) => eventAt(i, created));
  const eventsSoFar = () => events.slice(0, Math.min(EVENTS, Math.floor((elapsed() / durationMs) * EVENTS) + 1));
  // The task ends a second after its stream, once every event is out.
  const json = (body: unknown) => ({ status: 200, contentType: "application/json", body: JSON.stringify(body) });

  await page.route("**/api/tasks", (route) => {
    if (route.request().method() !== "POST") return route.continue();
    startedAt = Date.now();
    return route.fulfill(json({ id: TASK_ID, title: "bench", status: "running", created_at: created }));
  });
  await page.route(`**/api/tasks/${TASK_ID}`, (route) =>
    route.fulfill(json({ id: TASK_ID, title: "bench", status: streamEndedAt > 0 && Date.now() > streamEndedAt + 1000 ? "done" : "running", created_at: created, last_error: null, failure_reason: null })),
  );
  // The chat asks only for the events after those it has (`?after=` the last sequence number).
  await page.route(`**/api/tasks/${TASK_ID}/events*`, (route) => {
    const after = Number(new URL(route.request().url()).searchParams.get("after") ?? "0");
    return route.fulfill(json(eventsSoFar().filter((event) => event.seq > after)));
  });
  await page.route("**/api/approvals?*", (route) => route.fulfill(json([])));

  // The stream comes from a real socket server of this script: frames routed through the browser's
  // automation channel would cost the page more than the chat itself does.
  let streamEndedAt = 0;
  let streamEnded!: () => void;
  const streamDone = new Promise<void>((resolve) => (streamEnded = resolve));
  const streams = new WebSocketServer({ host: "127.0.0.1", port: 0 });
  await new Promise<void>((resolve) => streams.once("listening", () => resolve()));
  const streamPort = (streams.address() as AddressInfo).port;
  streams.on("connection", (socket) => {
    const text = "Report paragraph with `code` and **bold** words, line after line.\n".repeat(Math.ceil(CHARS / 68)).slice(0, CHARS);
    const frames = Math.ceil(CHARS / 2);
    const opened = Date.now();
    let sent = 0;
    // Frames keep to the schedule (one per 10 ms over the task) even when timers fire late.
    const timer = setInterval(() => {
      const due = Math.min(frames, Math.ceil(((Date.now() - opened) / durationMs) * frames));
      for (; sent < due; sent++) socket.send(JSON.stringify({ kind: "agent.token", data: { text: text.slice(sent * 2, sent * 2 + 2) } }));
      if (sent >= frames) {
        clearInterval(timer);
        socket.send(JSON.stringify({ kind: "task_report", data: {} }));
        streamEndedAt = Date.now();
        streamEnded();
      }
    }, FRAME_MS);
    socket.on("close", () => clearInterval(timer));
  });
  await page.addInitScript((port) => {
    const Native = window.WebSocket;
    window.WebSocket = class extends Native {
      constructor(url: string | URL, protocols?: string | string[]) {
        const address = new URL(String(url), location.href);
        super(address.pathname.startsWith("/ws/tasks/") ? `ws://127.0.0.1:${port}${address.pathname}` : url, protocols);
      }
    };
  }, streamPort);

  await page.goto(service.url + "/workspace/");
  const input = page.locator("textarea.chat-input");
  await input.waitFor({ timeout: 30000 });
  await page.evaluate(() => {
    // Every change of the streamed message (always the list's last entry while text streams).
    let last = "";
    const observer = new MutationObserver(() => {
      const column = document.querySelector(".rd-column");
      const text = column?.lastElementChild?.textContent ?? "";
      if (text !== last) {
        last = text;
        performance.mark("stream-redraw");
      }
    });
    observer.observe(document.body, { subtree: true, childList: true, characterData: true });
  });

  const cdp = await page.context().newCDPSession(page);
  await cdp.send("Performance.enable");
  const metric = async () => {
    const { metrics } = await cdp.send("Performance.getMetrics");
    const get = (name: string) => metrics.find((m) => m.name === name)?.value ?? 0;
    return {
      task: get("TaskDuration"),
      thread: get("ThreadTime"),
      script: get("ScriptDuration"),
      layout: get("LayoutDuration"),
      style: get("RecalcStyleDuration"),
    };
  };

  await input.fill("Build the whole service with tests");
  progress("page ready; starting the task");
  const before = await metric();
  const wallStart = Date.now();
  await input.press("Enter");
  // Bounded: a stream that never opened must end the run with a message, not hang it.
  const streamLimit = new Promise<never>((_, fail) => setTimeout(() => fail(new Error("the task stream never finished")), durationMs * 3 + 60000));
  await Promise.race([streamDone, streamLimit]);
  progress("stream finished");
  await page.locator(".rd-column > *", { hasText: "Задача выполнена" }).waitFor({ timeout: 30000 });
  const after = await metric();
  const wall = (Date.now() - wallStart) / 1000;

  const marks = await page.evaluate(() => performance.getEntriesByName("stream-redraw").map((m) => m.startTime));
  const redrawsBySecond = new Map<number, number>();
  for (const t of marks) redrawsBySecond.set(Math.floor(t / 1000), (redrawsBySecond.get(Math.floor(t / 1000)) ?? 0) + 1);
  const counts = [...redrawsBySecond.values()];
  const shownEvents = await page.locator(".rd-column > *").count();

  console.log(`task: ${SECONDS} s, ${EVENTS} events, ${CHARS}-character stream in ${Math.ceil(CHARS / 2)} frames; wall ${wall.toFixed(1)} s; ${shownEvents} list entries at the end`);
  const perSecond = (field: keyof typeof before) => (((after[field] - before[field]) / wall) * 1000).toFixed(1);
  console.log(
    `main-thread busy per second: ${perSecond("task")} ms of task time, ${perSecond("thread")} ms of CPU time (budget ≤ 100)` +
      ` — script ${perSecond("script")}, layout ${perSecond("layout")}, style ${perSecond("style")} ms/s`,
  );
  console.log(`streamed-text redraws per second: mean ${(marks.length / Math.max(1, counts.length)).toFixed(1)}, worst ${Math.max(0, ...counts)} (budget ≤ 25); ${marks.length} in all`);
  streams.close();
} finally {
  await browser.close();
  await service.close();
}
}

main().catch((error) => {
  console.error(error);
  process.exitCode = 1;
});

/**
 * The workspace's terminal panel in Chromium against the reference service's real shell on a
 * pseudo-terminal: typing, the chat handing over a command, the replay after reopening, Escape
 * inside the terminal, and a service restart under an open terminal.
 */
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import type { Page } from "playwright-core";
import type { TestBrowser } from "./browser.ts";
import { type SiteService, startSiteAndBrowser, stopSiteAndBrowser } from "./account-harness.ts";

let service: SiteService;
let browser: TestBrowser;
let page: Page;

const CONNECTED = "Подключено";
const RECONNECTING = "Переподключение…";
const REPLAY_LABEL = "— предыдущий вывод —";

before(async () => {
  ({ service, browser } = await startSiteAndBrowser());
  const token = await service.signIn(`terminal-${Date.now()}@example.com`);
  await browser.context.addInitScript((value) => localStorage.setItem("quorix_token", value), token);
  page = await browser.context.newPage();
  await page.goto(service.url + "/workspace");
  await page.locator("textarea").first().waitFor();
});
after(() => stopSiteAndBrowser({ service, browser }));

/** The terminal's rows as plain lines, trailing blanks cut. */
function terminalLines(): Promise<string[]> {
  return page.evaluate(() =>
    [...document.querySelectorAll(".term-area .xterm-rows > div")].map((row) => (row.textContent ?? "").replace(/\u00a0/g, " ").trimEnd()),
  );
}

/** Waits until the terminal's rows satisfy `match`. */
async function waitForLines(match: (lines: string[]) => boolean, what: string, timeout = 15_000): Promise<void> {
  const deadline = Date.now() + timeout;
  while (Date.now() < deadline) {
    if (match(await terminalLines())) return;
    await page.waitForTimeout(100);
  }
  assert.fail(`the terminal never showed ${what}; it shows:\n${(await terminalLines()).join("\n")}`);
}

/** Waits until the terminal shows a row for which `match` holds. */
function waitForLine(match: (line: string) => boolean, what: string, timeout?: number): Promise<void> {
  return waitForLines((lines) => lines.some(match), what, timeout);
}

const chip = () => page.locator(".term-chip");

/** Types a line into the chat's composer and sends it. */
async function chat(line: string): Promise<void> {
  const composer = page.locator("textarea").first();
  await composer.fill(line);
  await composer.press("Enter");
}

async function typeInTerminal(line: string): Promise<void> {
  await page.locator(".term-area").click();
  await page.keyboard.type(line);
  await page.keyboard.press("Enter");
}

async function closePanel(): Promise<void> {
  await page.getByRole("button", { name: "Закрыть", exact: true }).click();
  await page.locator(".term-panel").waitFor({ state: "detached" });
}

describe("terminal panel", () => {
  it("connects to a shell, shows what is typed and its output, and keeps Escape for the shell", async () => {
    await chat("/terminal");
    await chip().filter({ hasText: CONNECTED }).waitFor();
    await waitForLine((line) => line === "✓ Подключено — bash@ubuntu:/workspace", "the ready line");
    await typeInTerminal("echo hi");
    await waitForLine((line) => line.endsWith("echo hi"), "the typed command");
    await waitForLine((line) => line === "hi", "the command's output");

    // Escape inside the terminal goes to the shell (readline takes it with the next key as one
    // Meta key, and Meta+Space only sets a mark); the panel stays.
    await page.keyboard.press("Escape");
    await typeInTerminal(" echo still-open");
    await waitForLine((line) => line === "still-open", "output after Escape");
    assert.equal(await page.locator(".term-panel").count(), 1);
  });

  it("after closing and reopening shows the earlier output under the replay label", async () => {
    await closePanel();
    await chat("/terminal");
    await waitForLine((line) => line === REPLAY_LABEL, "the replay label");
    const lines = await terminalLines();
    const replayed = lines.slice(lines.indexOf(REPLAY_LABEL) + 1);
    assert.ok(replayed.some((line) => line.endsWith("echo hi")), "the earlier command is replayed:\n" + lines.join("\n"));
    assert.ok(replayed.includes("hi"), "the earlier output is replayed:\n" + lines.join("\n"));
  });

  it("types a command the chat hands over while the panel is closed", async () => {
    await closePanel();
    await chat("echo handed-over");
    await page.locator(".term-panel").waitFor();
    await waitForLine((line) => line === "handed-over", "the handed-over command's output");
  });

  it("reconnects after the service restarts, with the dimmed reconnecting line", async () => {
    await chip().filter({ hasText: CONNECTED }).waitFor();
    await service.restart();
    // The old shell ended with the service: the terminal retries, and a new shell answers.
    await waitForLines((lines) => {
      const retry = lines.indexOf(RECONNECTING);
      return retry >= 0 && lines.slice(retry).some((line) => line.startsWith("✓ Подключено"));
    }, "a new ready line after the reconnecting line", 30_000);
    await chip().filter({ hasText: CONNECTED }).waitFor();
    const dimmed = await page.evaluate(
      (text) => [...document.querySelectorAll(".term-area .xterm-rows span")].some((span) => span.textContent === text && span.classList.contains("xterm-dim")),
      RECONNECTING,
    );
    assert.ok(dimmed, "the reconnecting line is dimmed");
    await typeInTerminal("echo after-restart");
    await waitForLine((line) => line === "after-restart", "output from the new shell");
  });
});

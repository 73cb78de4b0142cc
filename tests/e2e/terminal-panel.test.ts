/**
 * The workspace's terminal panel in Chromium against the reference service's real shell on a
 * pseudo-terminal: typing, the chat handing over a command, the replay after reopening, Escape
 * inside the terminal, a second tab with its own shell, the phone's key row, and a service
 * restart under an open terminal.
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

/** The rows of the terminal in front as plain lines, trailing blanks cut. */
function terminalLines(): Promise<string[]> {
  return page.evaluate(() =>
    [...document.querySelectorAll(".term-area:not([hidden]) .xterm-rows > div")].map((row) => (row.textContent ?? "").replace(/\u00a0/g, " ").trimEnd()),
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
  await page.locator(".term-area:not([hidden])").click();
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

  it("opens a second tab on a shell of its own, and closing it leaves the first as it was", async () => {
    await typeInTerminal("export QX_TAB=first");
    await page.getByRole("button", { name: "Новый терминал" }).click();
    await page.getByRole("tab", { name: "Терминал 2", selected: true }).waitFor();
    await chip().filter({ hasText: CONNECTED }).waitFor();
    await waitForLine((line) => line === "✓ Подключено — bash@ubuntu:/workspace", "the second tab's ready line");
    await typeInTerminal("echo second-[$QX_TAB]");
    await waitForLine((line) => line === "second-[]", "a shell without the first tab's variable");

    await page.getByRole("tab", { name: "Терминал 1" }).click();
    await typeInTerminal("echo first-[$QX_TAB]");
    await waitForLine((line) => line === "first-[first]", "the first tab's own shell");
    assert.ok(!(await terminalLines()).includes("second-[]"), "the second tab's output stays in its tab");
    await page.getByRole("button", { name: "Закрыть терминал 2" }).click();
    await page.getByRole("tab", { name: "Терминал 2" }).waitFor({ state: "detached" });
    assert.equal(await page.locator(".term-area").count(), 1);
  });

  it("on a phone sends Ctrl, Tab and arrows from its key row into the shell", async () => {
    await page.setViewportSize({ width: 390, height: 844 });
    try {
      const keys = page.getByRole("toolbar", { name: "Клавиши терминала" });
      await keys.waitFor();
      const key = (name: string) => keys.getByRole("button", { name, exact: true });
      // Left twice moves the cursor back inside the line, so the X lands between a and bc.
      await page.locator(".term-area:not([hidden])").click();
      await page.keyboard.type("echo abc");
      await key("Стрелка влево").click();
      await key("Стрелка влево").click();
      await page.keyboard.type("X");
      await page.keyboard.press("Enter");
      await waitForLine((line) => line === "aXbc", "the line edited with the arrows");
      // Up brings the last command back.
      await key("Стрелка вверх").click();
      await page.keyboard.press("Enter");
      await waitForLines((lines) => lines.filter((line) => line === "aXbc").length === 2, "the command run again from history");
      // Ctrl from the row, then c from the keyboard, abandons the line unrun.
      await page.keyboard.type("echo never-run");
      await key("Ctrl для следующей клавиши").click();
      assert.equal(await key("Ctrl для следующей клавиши").getAttribute("aria-pressed"), "true");
      await page.keyboard.type("c");
      assert.equal(await key("Ctrl для следующей клавиши").getAttribute("aria-pressed"), "false");
      // Tab completes the command's name.
      await page.keyboard.type("ech");
      await key("Tab").click();
      await page.keyboard.type(" completed");
      await page.keyboard.press("Enter");
      await waitForLine((line) => line === "completed", "the command completed by Tab");
      assert.ok(!(await terminalLines()).includes("never-run"), "the line abandoned with Ctrl+C did not run");
    } finally {
      await page.setViewportSize({ width: 1280, height: 720 });
    }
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

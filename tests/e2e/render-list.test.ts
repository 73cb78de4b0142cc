/**
 * The message list in Chromium, where scrolling and layout are real: following the bottom, the
 * unread count and its jump button, staying pinned while streamed text grows, the copy control's
 * result and tooltip, and the decision keys.
 */
import { after, before, beforeEach, describe, it } from "node:test";
import assert from "node:assert/strict";
import type { Page } from "playwright-core";
import { launchBrowser, type TestBrowser } from "./browser.ts";
import { startRenderPage, type RenderPageServers } from "./render-harness.ts";

type Message = { role: "user" | "assistant" | "system"; content: string; streaming?: boolean; confirmCmd?: string };

const replies = (count: number, from = 0): Message[] =>
  Array.from({ length: count }, (_, i) => ({ role: "assistant", content: `Reply ${from + i}\n\n` + "Long enough line of text. ".repeat(12) }));

async function show(page: Page, messages: Message[]) {
  await page.evaluate((all) => window.renderMessages(all as never), messages);
}

/**
 * Waits until the list shows its end (layout settles over a few frames as fonts arrive). Within
 * one pixel: heights of wrapped text are fractional, and the scroll position is not always.
 */
const waitAtEnd = (page: Page) =>
  page.waitForFunction(() => {
    const list = document.querySelector(".rd-list")!;
    return list.scrollTop > 0 && list.scrollHeight - list.scrollTop - list.clientHeight <= 1;
  });

describe("message list in Chromium", () => {
  let servers: RenderPageServers;
  let browser: TestBrowser;
  let page: Page;

  before(async () => {
    servers = await startRenderPage();
    browser = await launchBrowser();
    await browser.context.grantPermissions(["clipboard-read", "clipboard-write"], { origin: servers.page.url });
  });
  after(async () => {
    await browser?.close();
    await servers?.close();
  });
  beforeEach(async () => {
    await page?.close();
    page = await browser.context.newPage();
    await page.setViewportSize({ width: 1000, height: 700 });
    await page.emulateMedia({ reducedMotion: "reduce" });
    await page.goto(servers.page.url + "/");
    await page.waitForFunction(() => typeof window.renderMessages === "function");
  });

  it("opens at the end, counts replies that arrive while scrolled up, and jumps back", async () => {
    const history = replies(20);
    await show(page, history);
    await waitAtEnd(page);
    assert.equal(await page.locator(".rd-jump").count(), 0);

    await page.locator(".rd-list").evaluate((list) => list.scrollTo({ top: 0 }));
    await page.waitForSelector(".rd-jump");
    const more = [...history, ...replies(2, 20)];
    await show(page, more);
    await page.waitForFunction(() => document.querySelector(".rd-jump-count")?.textContent === "2");
    assert.equal(await page.locator("[aria-live=polite]").textContent(), "Новых сообщений ниже: 2");
    assert.equal(await page.locator(".rd-list").evaluate((list) => list.scrollTop), 0);

    await page.click(".rd-jump");
    await page.waitForFunction(() => !document.querySelector(".rd-jump"));
    await waitAtEnd(page);
    assert.equal(await page.locator("[aria-live=polite]").textContent(), "");
  });

  it("jumps to the end for the user's own message even when scrolled up", async () => {
    const history = replies(20);
    await show(page, history);
    await page.locator(".rd-list").evaluate((list) => list.scrollTo({ top: 0 }));
    await page.waitForSelector(".rd-jump");
    await show(page, [...history, { role: "user", content: "next question" }]);
    await page.waitForFunction(() => !document.querySelector(".rd-jump"));
    await waitAtEnd(page);
  });

  it("stays pinned to the end while the streamed reply grows", async () => {
    const history = replies(10);
    let text = "";
    for (let step = 0; step < 30; step++) {
      text += `Line ${step} of the streamed answer.\n\n`;
      await show(page, [...history, { role: "assistant", content: text, streaming: true }]);
    }
    // The list paces streamed text; wait for the last step to be drawn, then for the pin.
    await page.waitForFunction(() => document.querySelector(".rd-list")!.textContent!.includes("Line 29 of"));
    await waitAtEnd(page);
    assert.equal(await page.locator(".md-cursor").count(), 1);
    assert.equal(await page.locator(".rd-jump").count(), 0);
  });

  it("copies a code block, says so, and turns idle again", async () => {
    await show(page, [{ role: "assistant", content: "```py\nprint('hi')\n```" }]);
    const copy = page.locator(".rd-copy-labelled");
    await copy.click();
    await page.waitForFunction(() => document.querySelector(".rd-copy-labelled")?.getAttribute("aria-label") === "Скопировано");
    assert.equal(await page.evaluate(() => navigator.clipboard.readText()), "print('hi')");
    await page.waitForFunction(() => document.querySelector(".rd-copy-labelled")?.getAttribute("aria-label") === "Скопировать код");
  });

  it("shows the copy tooltip above the control, or below it at the window's top", async () => {
    await show(page, [{ role: "assistant", content: "```py\nx = 1\n```" }, ...replies(1)]);
    const place = async () => {
      await page.hover(".rd-copy-labelled");
      const tip = page.locator(".rd-tooltip");
      await tip.waitFor();
      await page.waitForFunction(() => (document.querySelector(".rd-tooltip") as HTMLElement).style.visibility !== "hidden");
      const [tipBox, controlBox] = [await tip.boundingBox(), await page.locator(".rd-copy-labelled").boundingBox()];
      await page.mouse.move(0, 0);
      await tip.waitFor({ state: "detached" });
      return { tipBox: tipBox!, controlBox: controlBox! };
    };
    // The code block sits at the top of the list: no room above, so the tooltip goes below.
    const top = await place();
    assert.ok(top.tipBox.y >= top.controlBox.y + top.controlBox.height + 7, JSON.stringify(top));
    await page.locator(".rd-column").evaluate((column) => (column.style.paddingTop = "200px"));
    const lower = await place();
    assert.ok(Math.abs(lower.tipBox.y + lower.tipBox.height + 8 - lower.controlBox.y) < 1.5, JSON.stringify(lower));
    const centre = (box: { x: number; width: number }) => box.x + box.width / 2;
    assert.ok(Math.abs(centre(lower.tipBox) - centre(lower.controlBox)) < 1.5);
  });

  it("approves with Ctrl+Enter and rejects with Escape from inside the decision", async () => {
    await show(page, [{ role: "assistant", content: "Run ls?", confirmCmd: "ls" }]);
    await page.focus(".rd-decision-approve");
    await page.keyboard.press("Control+Enter");
    await page.keyboard.press("Escape");
    assert.deepEqual(await page.evaluate(() => window.decisions), ["approve ls", "reject ls"]);
  });
});

declare global {
  interface Window {
    renderMessages(messages: unknown[]): void;
    decisions: string[];
  }
}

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

/** Replies of differing heights, so that a height estimated from some of them is wrong for others. */
const unevenReplies = (count: number): Message[] =>
  Array.from({ length: count }, (_, i) => ({ role: "assistant", content: `Reply ${i}\n\n` + "Line of text in a reply. ".repeat(4 + ((i * 7) % 30)) }));

const HOLD_IDLE = `(() => {
  const held = [];
  window.requestIdleCallback = (work) => held.push(work);
  window.cancelIdleCallback = (handle) => { if (held[handle - 1]) held[handle - 1] = null; };
  window.runIdle = () => {
    const due = held.splice(0);
    for (const work of due) work?.({ didTimeout: false, timeRemaining: () => 10 });
    return due.length;
  };
})();`;

/** Runs the held idle work until every entry of the history is drawn. */
const drawEverything = (page: Page, count: number) =>
  page.waitForFunction((count) => {
    window.runIdle();
    return document.querySelectorAll(".rd-item").length >= count;
  }, count);

/** The first entry whose top is in view, by its title line, and where its top is. */
const firstInView = (page: Page) =>
  page.evaluate(() => {
    const top = document.querySelector(".rd-list")!.getBoundingClientRect().top;
    const item = [...document.querySelectorAll(".rd-item")].find((element) => element.getBoundingClientRect().top >= top)!;
    return { title: item.textContent!.split("Line")[0], top: item.getBoundingClientRect().top };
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
  /**
   * A fresh page. With `holdIdle` the page's idle callbacks wait until the test runs them
   * (`window.runIdle()`), so the older entries of a long history are drawn exactly when a case
   * wants them to be.
   */
  const openPage = async (options: { holdIdle?: boolean; motion?: "reduce" | "no-preference" } = {}) => {
    await page?.close();
    page = await browser.context.newPage();
    await page.setViewportSize({ width: 1000, height: 700 });
    await page.emulateMedia({ reducedMotion: options.motion ?? "reduce" });
    // The TypeScript runner names inner functions through a helper the page does not have.
    await page.addInitScript("window.__name = (f) => f");
    if (options.holdIdle) await page.addInitScript(HOLD_IDLE);
    await page.goto(servers.page.url + "/");
    await page.waitForFunction(() => typeof window.renderMessages === "function");
  };
  beforeEach(() => openPage());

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

  it("draws a long history's newest entries first and keeps the reader's place while older ones are drawn and a reply streams", async () => {
    await openPage({ holdIdle: true });
    const history = unevenReplies(200);
    await show(page, history);
    await waitAtEnd(page);
    const drawnFirst = await page.locator(".rd-item").count();
    assert.ok(drawnFirst < 40, `only about a screenful is drawn before the page is idle, drew ${drawnFirst}`);

    // Read up by a few screens: the entries reached are drawn at once, with no gap on screen.
    await page.locator(".rd-list").evaluate((list) => (list.scrollTop -= 2500));
    await page.waitForSelector(".rd-jump");
    await page.waitForFunction(() => document.querySelector(".rd-history-gap")!.getBoundingClientRect().bottom <= document.querySelector(".rd-list")!.getBoundingClientRect().top);
    const before = await firstInView(page);

    let text = "";
    for (let step = 0; step < 5; step++) {
      text += `Streamed line ${step}.\n\n`;
      await show(page, [...history, { role: "assistant", content: text, streaming: true }]);
      await page.evaluate(() => window.runIdle());
    }
    await drawEverything(page, 201);
    await page.waitForFunction(() => document.querySelector(".rd-list")!.textContent!.includes("Streamed line 4."));
    const after = await firstInView(page);
    // Within a pixel: the engine rounds scroll positions, and wrapped text has fractional heights.
    assert.equal(after.title, before.title);
    assert.ok(Math.abs(after.top - before.top) <= 1, `${before.title} moved from ${before.top} to ${after.top}`);
    assert.equal(await page.locator(".rd-jump-count").count(), 0);
    assert.ok((await page.locator(".rd-history-gap").evaluate((gap) => gap.getBoundingClientRect().height)) === 0);
  });

  it("goes to the very top of a long history, and to its middle without showing the gap", async () => {
    await openPage({ holdIdle: true });
    const history = unevenReplies(200);
    await show(page, history);
    await waitAtEnd(page);
    const gapPx = await page.locator(".rd-history-gap").evaluate((gap) => gap.getBoundingClientRect().height);
    await page.locator(".rd-list").evaluate((list, top) => (list.scrollTop = top), Math.round(gapPx / 2));
    await page.waitForFunction(() => document.querySelector(".rd-history-gap")!.getBoundingClientRect().bottom <= document.querySelector(".rd-list")!.getBoundingClientRect().top);

    await page.keyboard.press("Tab");
    await page.locator(".rd-list").focus();
    await page.keyboard.press("Home");
    await page.waitForFunction(() => document.querySelectorAll(".rd-item").length === 200 && document.querySelector(".rd-list")!.scrollTop === 0);
    assert.equal((await firstInView(page)).title, "Reply 0");
  });

  it("lands a smooth jump at the true end while the content grows and older entries wait", async () => {
    await openPage({ holdIdle: true, motion: "no-preference" });
    const history = unevenReplies(200);
    await show(page, history);
    await waitAtEnd(page);
    await page.locator(".rd-list").evaluate((list) => (list.scrollTop -= 3000));
    await page.waitForSelector(".rd-jump");
    // The last entry grows under the running jump, as when a picture in it arrives; older
    // entries offered for drawing meanwhile wait until the jump has landed.
    await page.click(".rd-jump");
    await page.evaluate(
      () =>
        new Promise<void>((done) => {
          const last = document.querySelector<HTMLElement>(".rd-column > .rd-item:last-child")!;
          let step = 0;
          const grow = () => {
            last.style.paddingBottom = `${++step * 150}px`;
            window.runIdle();
            if (step < 8) requestAnimationFrame(grow);
            else done();
          };
          requestAnimationFrame(grow);
        }),
    );
    await page.waitForFunction(() => !document.querySelector(".rd-jump"));
    await waitAtEnd(page);
    // Older entries drawn after the jump keep the list at its end.
    await drawEverything(page, 200);
    await waitAtEnd(page);
    assert.equal(await page.locator(".rd-jump").count(), 0);
  });

  it("opens another chat at its end, without the previous chat's reading place or unread count", async () => {
    const first = replies(30);
    await show(page, first);
    await waitAtEnd(page);
    await page.locator(".rd-list").evaluate((list) => (list.scrollTop = 0));
    await page.waitForSelector(".rd-jump");
    await show(page, [...first, ...replies(2, 30)]);
    await page.waitForFunction(() => document.querySelector(".rd-jump-count")?.textContent === "2");

    await show(page, unevenReplies(120));
    await waitAtEnd(page);
    await page.waitForFunction(() => !document.querySelector(".rd-jump"));
    assert.equal(await page.locator("[aria-live=polite]").textContent(), "");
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
    runIdle(): number;
  }
}

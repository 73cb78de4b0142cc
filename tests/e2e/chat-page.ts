/** What the chat's browser tests read and do on the workspace page. */
import assert from "node:assert/strict";
import type { Locator, Page } from "playwright-core";

export const CHAT_WAIT = { timeout: 20000 };

export const input = (page: Page) => page.locator("textarea.chat-input");
/** Entries of the message list (messages, cards, notices) that hold `text`. */
export const messages = (page: Page, text: string) => page.locator(".rd-column > *", { hasText: text });
export const statusBar = (page: Page) => page.locator(".chat-status-bar");

/** Types a line into the composer and sends it. */
export async function type(page: Page, text: string): Promise<void> {
  await input(page).fill(text);
  await input(page).press("Enter");
}

/** Waits until `locator` matches exactly `count` elements. */
export async function countIs(locator: Locator, count: number): Promise<void> {
  const deadline = Date.now() + CHAT_WAIT.timeout;
  for (;;) {
    const now = await locator.count();
    if (now === count) return;
    if (Date.now() > deadline) assert.fail(`expected ${count} matches, found ${now}`);
    await locator.page().waitForTimeout(50);
  }
}

/**
 * Reviewing a change before it is written, in Chromium with the real renderer and the editor's
 * merge view: the keys move between changes and accept or reject the focused one in both the
 * inline and the side-by-side view, each change's own buttons work from the keyboard, and what is
 * written is exactly what was decided; after a reload the block still offers its undo while the
 * file is as the write left it; in an approval the keys move between changes and an unticked file
 * is held back for the job runner.
 */
import { after, before, beforeEach, describe, it } from "node:test";
import assert from "node:assert/strict";
import type { Page } from "playwright-core";
import { buildReviewPage } from "../../web/app/workspace/render/tests/review-page.build.ts";
import { launchBrowser, type TestBrowser } from "./browser.ts";
import { startStaticServer, type StaticServer } from "./static-server.ts";

const FILE = ["one", "two", "three", "four", "five", "six", "seven", "eight", "nine", "ten", "eleven", "twelve", "thirteen", "fourteen"].join("\n") + "\n";
/** Three changes, far enough apart to stay three: line 2, line 7 and line 13. */
const PROPOSED = FILE.replace("two\n", "TWO\n").replace("seven\n", "SEVEN\n").replace("thirteen\n", "THIRTEEN\n");

const codeMessage = (code: string) => ({ role: "assistant" as const, content: "```text a.txt\n" + code + "```" });

async function openReview(page: Page) {
  await page.getByRole("button", { name: "Применить" }).click();
  await page.locator(".rd-code-ask input").fill("a.txt");
  await page.locator(".rd-code-ask").evaluate((form: HTMLFormElement) => form.requestSubmit());
  await page.locator(".rd-review .cm-editor").first().waitFor();
  await page.locator(".rd-review").focus();
}

const counter = (page: Page) => page.locator(".rd-review-count").first();

describe("change review in Chromium", () => {
  let server: StaticServer;
  let browser: TestBrowser;
  let page: Page;

  before(async () => {
    const files = await buildReviewPage("light");
    server = await startStaticServer({
      override: (_req, res, url) => {
        const send = (type: string, body: string) => res.writeHead(200, { "Content-Type": type }).end(body);
        if (url.pathname === "/") send("text/html; charset=utf-8", files.html);
        else if (url.pathname === "/review.js") send("text/javascript; charset=utf-8", files.js);
        else if (url.pathname === "/review.css") send("text/css; charset=utf-8", files.css);
        else res.writeHead(404).end();
        return true;
      },
    });
    browser = await launchBrowser();
  });
  after(async () => {
    await browser?.close();
    await server?.close();
  });
  beforeEach(async () => {
    await page?.close();
    page = await browser.context.newPage();
    await page.setViewportSize({ width: 1200, height: 860 });
    await page.goto(server.url + "/");
    await page.waitForFunction(() => typeof window.showReview === "function");
    // Every case starts with nothing applied: the record of applied changes outlives the page.
    await page.evaluate(() => localStorage.clear());
  });

  for (const mode of ["inline", "split"] as const) {
    it(`moves, rejects and accepts the focused change by keys (${mode}) and writes what was decided`, async () => {
      await page.evaluate(([message, file]) => window.showReview([message as never], { "a.txt": file as string }, true), [codeMessage(PROPOSED), FILE] as const);
      await openReview(page);
      if (mode === "split") {
        await page.getByRole("radio", { name: "Рядом" }).click();
        await page.locator(".rd-review .cm-mergeView").waitFor();
        await page.locator(".rd-review").focus();
      }
      await page.waitForFunction(() => document.querySelector(".rd-review-count")?.textContent === "Изменение 1 из 3");
      await page.keyboard.press("Alt+ArrowDown");
      await page.waitForFunction(() => document.querySelector(".rd-review-count")?.textContent === "Изменение 2 из 3");
      // The second change (line 7) is rejected: two are left, and the focus stays in place.
      await page.keyboard.press("Alt+KeyR");
      await page.waitForFunction(() => document.querySelector(".rd-review-count")?.textContent === "Изменение 2 из 2");
      await page.keyboard.press("Alt+ArrowUp");
      await page.waitForFunction(() => document.querySelector(".rd-review-count")?.textContent === "Изменение 1 из 2");
      await page.keyboard.press("Alt+KeyA");
      await page.waitForFunction(() => document.querySelector(".rd-review-count")?.textContent === "Изменение 1 из 1");
      // The last undecided change accepted: the decided text is written, and only then Applied shows.
      await page.keyboard.press("Alt+KeyA");
      await page.locator(".rd-chip.rd-ok").waitFor();
      assert.equal(await page.evaluate(() => window.reviewTexts["a.txt"]), FILE.replace("two\n", "TWO\n").replace("thirteen\n", "THIRTEEN\n"));
      assert.deepEqual(await page.evaluate(() => window.appliedCode.map((r) => r.name)), ["a.txt"]);
      assert.match(await page.locator(".rd-code").textContent() ?? "", /Отменить применение/);
    });
  }

  for (const mode of ["inline", "split"] as const) {
    it(`reaches each change's own Accept and Reject by Tab and presses them by key (${mode})`, async () => {
      await page.evaluate(([message, file]) => window.showReview([message as never], { "a.txt": file as string }, true), [codeMessage(PROPOSED), FILE] as const);
      await openReview(page);
      if (mode === "split") {
        await page.getByRole("radio", { name: "Рядом" }).click();
        await page.locator(".rd-review .cm-mergeView").waitFor();
        await page.locator(".rd-review").focus();
      }
      await page.waitForFunction(() => document.querySelector(".rd-review-count")?.textContent === "Изменение 1 из 3");
      // Tab from the review passes the bar and the text and lands on the first change's Accept.
      const focusedClass = () => page.evaluate(() => document.activeElement?.className ?? "");
      for (let step = 0; step < 20 && !(await focusedClass()).includes("rd-chunk-accept"); step++) await page.keyboard.press("Tab");
      assert.match(await focusedClass(), /rd-chunk-accept/);
      // The second change (line 7) rejected by Enter on its own button; the review keeps the focus.
      await page.locator(".rd-review .rd-chunk-reject").nth(1).focus();
      await page.keyboard.press("Enter");
      await page.waitForFunction(() => document.querySelector(".rd-review-count")?.textContent === "Изменение 2 из 2");
      assert.equal(await page.evaluate(() => document.activeElement?.classList.contains("rd-review")), true);
      await page.locator(".rd-review .rd-chunk-accept").first().focus();
      await page.keyboard.press("Space");
      await page.waitForFunction(() => document.querySelector(".rd-review-count")?.textContent?.endsWith(" 1"));
      await page.locator(".rd-review .rd-chunk-accept").first().focus();
      await page.keyboard.press("Enter");
      await page.locator(".rd-chip.rd-ok").waitFor();
      assert.equal(await page.evaluate(() => window.reviewTexts["a.txt"]), FILE.replace("two\n", "TWO\n").replace("thirteen\n", "THIRTEEN\n"));
    });
  }

  it("accepts everything with Alt+Shift+A, and the hints name the keys", async () => {
    await page.evaluate(([message, file]) => window.showReview([message as never], { "a.txt": file as string }, true), [codeMessage(PROPOSED), FILE] as const);
    await openReview(page);
    assert.match(await page.locator(".rd-review-hints").textContent() ?? "", /Alt\+Shift\+A — принять всё/);
    await page.keyboard.press("Alt+Shift+KeyA");
    await page.locator(".rd-chip.rd-ok").waitFor();
    assert.equal(await page.evaluate(() => window.reviewTexts["a.txt"]), PROPOSED);
  });

  it("after a reload the block still says Applied and undoes the change, or says the file changed since", async () => {
    const show = (file: string) =>
      page.evaluate(([message, text]) => window.showReview([message as never], { "a.txt": text as string }, true), [codeMessage(PROPOSED), file] as const);
    await show(FILE);
    await openReview(page);
    await page.keyboard.press("Alt+Shift+KeyA");
    await page.locator(".rd-chip.rd-ok").waitFor();

    // The file as the write left it: Undo apply is offered again and puts the old text back.
    await page.reload();
    await page.waitForFunction(() => typeof window.showReview === "function");
    await show(PROPOSED);
    assert.match((await page.locator(".rd-chip.rd-ok").textContent()) ?? "", /a\.txt/);
    await page.getByRole("button", { name: "Отменить применение" }).click();
    await page.getByText("Применение отменено").waitFor();
    assert.equal(await page.evaluate(() => window.reviewTexts["a.txt"]), FILE);

    // Applied again, then the file is edited elsewhere before the next reload: no undo, and it says why.
    await page.getByRole("button", { name: "Применить" }).click();
    await page.locator(".rd-code-ask").evaluate((form: HTMLFormElement) => form.requestSubmit());
    await page.locator(".rd-review .cm-editor").first().waitFor();
    await page.locator(".rd-review").focus();
    await page.keyboard.press("Alt+Shift+KeyA");
    await page.locator(".rd-chip.rd-ok").waitFor();
    await page.reload();
    await page.waitForFunction(() => typeof window.showReview === "function");
    await show(PROPOSED + "edited\n");
    await page.getByText("Файл изменился после применения — отменить нельзя").waitFor();
    assert.equal(await page.getByRole("button", { name: "Отменить применение" }).count(), 0);
  });

  it("in an approval moves between changes by keys and holds back an unticked file", async () => {
    const diff = ["--- a/a.txt", "+++ b/a.txt", "@@ -1,3 +1,3 @@", " one", "-two", "+TWO", " three", "@@ -10,3 +10,3 @@", " ten", "-eleven", "+ELEVEN", " twelve", ""].join("\n");
    const approval = {
      role: "assistant" as const,
      content: "Write the files?",
      confirmCmd: "approval:ap-7",
      patch: [
        { path: "a.txt", content: "", diff },
        { path: "b.txt", content: "new file\n", diff: "" },
      ],
    };
    await page.evaluate((message) => window.showReview([message as never], {}, true), approval);
    await page.locator(".rd-patches-summary").waitFor();
    assert.match(await page.locator(".rd-patches-summary").textContent() ?? "", /Файлов: 2.*\+3.*−2/);
    const first = page.locator(".rd-patch-row").first().locator(".rd-review");
    await first.locator(".cm-editor").waitFor();
    await first.focus();
    await page.waitForFunction(() => document.querySelector(".rd-review-count")?.textContent === "Изменение 1 из 2");
    await page.keyboard.press("Alt+ArrowDown");
    await page.waitForFunction(() => document.querySelector(".rd-review-count")?.textContent === "Изменение 2 из 2");
    // No decisions inside an approval's file: the keys that would decide do nothing there.
    await page.keyboard.press("Alt+KeyA");
    assert.equal(await counter(page).textContent(), "Изменение 2 из 2");

    await page.getByRole("checkbox", { name: "Записать b.txt" }).uncheck();
    assert.match(await page.locator(".rd-patches-summary").textContent() ?? "", /Не будут записаны: 1/);
    assert.deepEqual(await page.evaluate(() => JSON.parse(sessionStorage.getItem("quorix_left_out_task-1") ?? "null")), { "ap-7": ["b.txt"] });
  });

  it("offers no ticks for a service project, which takes an approval whole", async () => {
    const approval = { role: "assistant" as const, content: "Write?", confirmCmd: "approval:ap-8", patch: [{ path: "b.txt", content: "x\n", diff: "" }] };
    await page.evaluate((message) => window.showReview([message as never], {}, false), approval);
    await page.locator(".rd-patch").waitFor();
    assert.equal(await page.locator(".rd-patch-tick").count(), 0);
  });
});

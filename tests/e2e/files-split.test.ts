/**
 * The editor docked beside the chat, in Chromium against the reference service: the chat stays
 * in use beside it, the divider moves with the keyboard and its place outlives a reload, the
 * switch to the panel over the page keeps the same editor (its unsaved text and undo history),
 * a phone-wide window shows one pane at a time with a switch back, and the palette's file
 * actions run in the editor.
 */
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { access, mkdir, readFile, writeFile } from "node:fs/promises";
import { join } from "node:path";
import type { Page } from "playwright-core";
import type { TestBrowser } from "./browser.ts";
import { serviceApi, type SiteService, startSiteAndBrowser, stopSiteAndBrowser } from "./account-harness.ts";

let service: SiteService;
let browser: TestBrowser;
let page: Page;
let projectDir: string;

const WAIT = { timeout: 20_000 };

/** Where a file of the project lies on the service's disk. */
function diskPath(path: string): string {
  return join(service.dataDir, "workspace", projectDir.replace(/^\/workspace\//, ""), path);
}

before(async () => {
  ({ service, browser } = await startSiteAndBrowser());
  const token = await service.signIn(`split-${Date.now()}@example.com`);
  const project = await serviceApi<{ project_id: string; project_dir: string }>(service, token, "POST", "/projects", { name: "Split Demo" });
  projectDir = project.project_dir;
  await mkdir(diskPath("src"), { recursive: true });
  await writeFile(diskPath("src/app.py"), "def main():\n    return 1\n");
  await writeFile(diskPath("README.md"), "# Split\n");
  await browser.context.addInitScript(
    ([value, id]) => {
      localStorage.setItem("quorix_token", value!);
      localStorage.setItem("quorix_project_id", id!);
    },
    [token, project.project_id],
  );
  page = await browser.context.newPage();
  await page.setViewportSize({ width: 1440, height: 900 });
  await page.goto(service.url + "/workspace/");
  await page.locator("textarea.chat-input").waitFor(WAIT);
});
after(() => stopSiteAndBrowser({ service, browser }));

async function waitFor(check: () => Promise<boolean>, what: string): Promise<void> {
  const deadline = Date.now() + WAIT.timeout;
  while (Date.now() < deadline) {
    if (await check()) return;
    await page.waitForTimeout(50);
  }
  assert.fail("never happened: " + what);
}

const composer = () => page.locator("textarea.chat-input");
const docked = () => page.locator(".ws-dock .fe-card");
const overlaid = () => page.locator(".panel-modal .fe-card");
const divider = () => page.getByRole("separator", { name: "Граница между чатом и редактором" });
const activePath = () => page.locator(".fe-path").textContent();
const editorText = () => page.locator(".cm-content").evaluate((node) => (node as HTMLElement).innerText.replace(/\u00a0/g, " "));
const width = (selector: string) => page.locator(selector).evaluate((node) => node.getBoundingClientRect().width);

/** Runs the palette's entry found by `words`. */
async function palette(words: string, id: string): Promise<void> {
  await page.keyboard.press("Control+k");
  const input = page.locator(".palette-input");
  await input.waitFor(WAIT);
  await input.fill(words);
  await page.locator(`#palette-row-${id}[aria-selected="true"]`).waitFor(WAIT);
  await input.press("Enter");
  await page.locator(".palette-card").waitFor({ state: "detached" });
}

async function answerName(name: string): Promise<void> {
  const input = page.locator(".fe-name-input");
  await input.waitFor(WAIT);
  await input.fill(name);
  await input.press("Enter");
  await page.locator(".fe-question").waitFor({ state: "detached" });
}

describe("editor beside the chat", () => {
  it("docks beside the chat, which stays in use, and the divider's place outlives a reload", async () => {
    await composer().fill("/editor src/app.py");
    await composer().press("Enter");
    await overlaid().waitFor(WAIT);
    await waitFor(async () => (await activePath()) === "src/app.py", "the file open over the page");
    await page.getByRole("button", { name: "Закрепить рядом с чатом" }).click();
    await docked().waitFor(WAIT);
    assert.equal(await page.locator(".panel-modal").count(), 0, "nothing covers the chat");
    assert.equal(await activePath(), "src/app.py");

    // The chat beside it takes typing while the editor is open.
    await composer().click();
    await page.keyboard.type("still here");
    assert.equal(await composer().inputValue(), "still here");
    await composer().fill("");

    // The keyboard moves the divider; the editor grows with the left arrow.
    const before = await width(".ws-dock");
    const chatShare = Number(await divider().getAttribute("aria-valuenow"));
    await divider().focus();
    await page.keyboard.press("ArrowLeft");
    await page.keyboard.press("ArrowLeft");
    await waitFor(async () => Number(await divider().getAttribute("aria-valuenow")) === chatShare - 10, "the divider moved");
    assert.ok((await width(".ws-dock")) > before + 100, "the editor is wider");
    const moved = await divider().getAttribute("aria-valuenow");

    await page.reload();
    await docked().waitFor(WAIT);
    await waitFor(async () => (await divider().getAttribute("aria-valuenow")) === moved, "the same place after a reload");
  });

  it("switches to the panel over the page and back with the same editor: unsaved text and undo stay", async () => {
    await waitFor(async () => (await activePath()) === "src/app.py", "the tab came back");
    await page.locator(".cm-content").click();
    await page.keyboard.press("Control+End");
    await page.keyboard.type("# typed while docked");
    await page.getByRole("button", { name: "Открыть поверх чата" }).click();
    await overlaid().waitFor(WAIT);
    assert.match(await editorText(), /# typed while docked/);
    assert.equal(await page.locator(".fe-dirty").count(), 1, "still marked unsaved");
    await page.locator(".cm-content").click();
    await page.keyboard.press("Control+z");
    await waitFor(async () => !(await editorText()).includes("typed while docked"), "undo reaches what was typed before the switch");
    await page.getByRole("button", { name: "Закрепить рядом с чатом" }).click();
    await docked().waitFor(WAIT);
    assert.equal((await editorText()).trimEnd(), "def main():\n    return 1");
  });

  it("runs the palette's file actions in the editor, on the current file or asking for a name", async () => {
    await palette("новый файл", "file-new");
    await answerName("helpers.py");
    await waitFor(async () => (await activePath()) === "src/helpers.py", "made beside the current file and opened");
    assert.equal(await readFile(diskPath("src/helpers.py"), "utf8"), "");

    await palette("rename file", "file-rename");
    assert.equal(await page.locator(".fe-name-input").inputValue(), "helpers.py", "the current file's name is offered");
    await answerName("tools.py");
    await waitFor(async () => (await activePath()) === "src/tools.py", "the tab follows the rename");
    await access(diskPath("src/tools.py"));

    await palette("удалить файл", "file-delete");
    await page.locator(".fe-question", { hasText: "Удалить файл src/tools.py?" }).waitFor(WAIT);
    await page.locator('.fe-question [data-answer="delete"]').click();
    await waitFor(async () => (await activePath()) !== "src/tools.py", "its tab closed");
    await assert.rejects(access(diskPath("src/tools.py")));

    await palette("grep", "file-search");
    await waitFor(() => page.locator(".fe-search-input input").evaluate((node) => node === document.activeElement), "the search field has the focus");
    await page.keyboard.type("return 1");
    await page.keyboard.press("Enter");
    await page.locator(".fe-search-results", { hasText: "app.py" }).waitFor(WAIT);

    await palette("go to file", "file-open");
    await page.locator(".fe-quick-card").waitFor(WAIT);
    await page.keyboard.press("Escape");
    await page.locator(".fe-quick-card").waitFor({ state: "detached" });
    assert.equal(await docked().count(), 1, "the docked editor stays");
  });

  it("shows one pane at a time on a phone-wide window, with a switch that leads back", async () => {
    // A page opened on a phone starts with the sidebar folded away; the docked editor comes back.
    await page.setViewportSize({ width: 390, height: 844 });
    await page.reload();
    const tabs = page.getByRole("tablist", { name: "Чат или редактор" });
    await tabs.waitFor(WAIT);
    await docked().waitFor({ state: "visible", ...WAIT });
    assert.equal(await composer().isVisible(), false, "the chat steps aside for the editor");
    await tabs.getByRole("tab", { name: "Чат" }).click();
    await composer().waitFor({ state: "visible", ...WAIT });
    assert.equal(await docked().isVisible(), false);
    assert.ok((await width(".ws-main")) >= 380, "the chat has the whole width");
    await tabs.getByRole("tab", { name: "Редактор кода" }).click();
    await docked().waitFor({ state: "visible", ...WAIT });
    await page.setViewportSize({ width: 1440, height: 900 });
    await composer().waitFor({ state: "visible", ...WAIT });
    assert.equal(await tabs.count(), 0, "a wide window shows both again");
  });
});

/**
 * The editor panel in Chromium against the reference service: the current project's files as a
 * tree, opening, editing, saving and reopening a file, the inline AI edit undone with Ctrl+Z,
 * quick open by letters in order, and the knowledge base indexed on first opening and by hand.
 */
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { mkdir, readFile, writeFile } from "node:fs/promises";
import { join } from "node:path";
import type { Page } from "playwright-core";
import type { TestBrowser } from "./browser.ts";
import { serviceApi, type SiteService, startSiteAndBrowser, stopSiteAndBrowser } from "./account-harness.ts";

let service: SiteService;
let browser: TestBrowser;
let page: Page;
let token: string;
let projectDir: string;

const WAIT = { timeout: 20_000 };
const MAIN_PY = 'def greet(name):\n    return "hello " + name\n\nprint(greet("world"))\n';

function apiAs<T>(method: string, path: string, body?: unknown): Promise<T> {
  return serviceApi<T>(service, token, method, path, body);
}

/** Writes a file into a server project's folder, as the project's own files. */
async function putFile(folder: string, path: string, content: string): Promise<void> {
  const target = join(service.dataDir, "workspace", folder.replace(/^\/workspace\//, ""), path);
  await mkdir(join(target, ".."), { recursive: true });
  await writeFile(target, content);
}

before(async () => {
  ({ service, browser } = await startSiteAndBrowser());
  token = await service.signIn(`files-${Date.now()}@example.com`);
  // Another project's files must not show in this project's tree.
  const other = await apiAs<{ project_dir: string }>("POST", "/projects", { name: "Other" });
  await putFile(other.project_dir, "x.py", "x = 1\n");
  const project = await apiAs<{ project_id: string; project_dir: string }>("POST", "/projects", { name: "Files Demo" });
  projectDir = project.project_dir;
  await putFile(projectDir, "src/main.py", MAIN_PY);
  await putFile(projectDir, "src/util.py", "def util():\n    pass\n");
  await putFile(projectDir, "README.md", "# Demo\n");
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
  await page.locator("textarea").first().waitFor(WAIT);
});
after(() => stopSiteAndBrowser({ service, browser }));

async function chat(line: string): Promise<void> {
  const composer = page.locator("textarea").first();
  await composer.fill(line);
  await composer.press("Enter");
}

const treeRows = () => page.locator(".fe-row .fe-name").allTextContents();
const statusText = () => page.locator(".fe-status").textContent();
const editorText = () => page.locator(".cm-content").evaluate((node) => (node as HTMLElement).innerText.replace(/\u00a0/g, " "));

async function waitFor(check: () => Promise<boolean>, what: string): Promise<void> {
  const deadline = Date.now() + WAIT.timeout;
  while (Date.now() < deadline) {
    if (await check()) return;
    await page.waitForTimeout(50);
  }
  assert.fail("never happened: " + what);
}

async function closePanel(): Promise<void> {
  await page.locator(".panel-modal-x").click();
  await page.locator(".fe-card").waitFor({ state: "detached" });
}

describe("editor panel in a browser", () => {
  it("shows this project's tree with the top-level folder open, and indexes the project on first opening", async () => {
    await chat("/editor");
    await page.locator(".fe-row").first().waitFor(WAIT);
    await waitFor(async () => (await treeRows()).length === 4, "four rows");
    assert.deepEqual(await treeRows(), ["src", "main.py", "util.py", "README.md"]);
    await page.locator(".fe-status", { hasText: "Проект индексирован (файлы→чанки) · 3→" }).waitFor(WAIT);
    const status = await apiAs<{ indexed: boolean }>("GET", "/projects/knowledge/status?project_dir=" + encodeURIComponent(projectDir));
    assert.equal(status.indexed, true);
  });

  it("opens a file, marks it changed, saves it with Ctrl+S, and shows the saved text when opened again", async () => {
    await page.locator('.fe-row[data-path="src/main.py"]').click();
    await waitFor(async () => (await editorText()).includes('print(greet("world"))'), "the file in the editor");
    assert.equal(await page.locator(".fe-path").textContent(), "src/main.py");
    assert.equal(await page.locator(".fe-dirty").count(), 0);

    await page.locator(".cm-content").click();
    await page.keyboard.press("Control+End");
    await page.keyboard.type("# saved from the editor");
    await page.locator(".fe-dirty").waitFor(WAIT);
    await page.keyboard.press("Control+s");
    await page.locator(".fe-status", { hasText: "Сохранено · " }).waitFor(WAIT);
    assert.equal(await page.locator(".fe-dirty").count(), 0);
    const onDisk = await readFile(join(service.dataDir, "workspace", projectDir.replace("/workspace/", ""), "src/main.py"), "utf8");
    assert.equal(onDisk, MAIN_PY + "# saved from the editor");

    await closePanel();
    await chat("/editor src/main.py");
    await waitFor(async () => (await page.locator(".cm-content").count()) > 0 && (await editorText()).includes("# saved from the editor"), "the saved text after reopening");
  });

  it("replaces the selection with the AI's rewrite as one change that Ctrl+Z takes back", async () => {
    await page.locator(".cm-line").first().click();
    await page.keyboard.press("Home");
    await page.keyboard.press("Shift+End");
    await page.keyboard.press("Control+k");
    const input = page.locator(".fe-inline-input");
    await input.waitFor(WAIT);
    assert.equal(await input.evaluate((node) => node === document.activeElement), true, "the box takes the focus");
    await input.fill("uppercase");
    await input.press("Enter");
    await page.locator(".fe-status", { hasText: "Изменено через ИИ (Ctrl+Z — отмена) · quorix-coder-s" }).waitFor(WAIT);
    assert.equal(await page.locator(".fe-inline").count(), 0, "the box closes");
    assert.ok((await editorText()).startsWith("DEF GREET(NAME):\n"), await editorText());
    await page.locator(".fe-dirty").waitFor(WAIT);

    await page.locator(".cm-content").focus();
    await page.keyboard.press("Control+z");
    await waitFor(async () => (await editorText()).startsWith("def greet(name):\n"), "the original line after one undo");
  });

  it("quick open finds a file by its letters in order and opens it with Enter", async () => {
    await page.keyboard.press("Control+p");
    const input = page.locator(".fe-quick-input input");
    await input.waitFor(WAIT);
    // With nothing typed every file shows, in the order the service lists them.
    assert.deepEqual((await page.locator(".fe-quick-path").allTextContents()).sort(), ["README.md", "src/main.py", "src/util.py"]);
    await input.fill("utpy");
    await waitFor(async () => (await page.locator(".fe-quick-path").allTextContents()).join() === "src/util.py", "one match");
    await input.fill("zzz");
    await page.locator(".fe-quick-empty", { hasText: "Файлы не найдены" }).waitFor(WAIT);
    await input.fill("py");
    await page.keyboard.press("ArrowDown");
    await page.keyboard.press("Enter");
    await page.locator(".fe-quick-card").waitFor({ state: "detached" });
    await waitFor(async () => (await page.locator(".fe-path").textContent()) === "src/util.py", "the picked file open");
    assert.ok((await editorText()).includes("def util():"));
  });

  it("Ctrl+Shift+S offers to save the selection as a snippet; Escape closes only that dialog", async () => {
    await page.locator(".cm-line").first().click();
    await page.keyboard.press("Home");
    await page.keyboard.press("Shift+End");
    await page.keyboard.press("Control+Shift+s");
    const dialog = page.getByRole("dialog", { name: "Сохранить сниппет" });
    await dialog.waitFor(WAIT);
    assert.ok((await dialog.textContent())?.includes("def util():"), "the selection is what would be saved");
    await page.keyboard.press("Escape");
    await dialog.waitFor({ state: "detached" });
    assert.equal(await page.locator(".fe-card").count(), 1, "the editor stays open");
  });

  it("Escape over quick open closes only quick open; the next one, in the editor with a selection, closes the panel", async () => {
    await page.keyboard.press("Control+p");
    await page.locator(".fe-quick-card").waitFor(WAIT);
    await page.keyboard.press("Escape");
    await page.locator(".fe-quick-card").waitFor({ state: "detached" });
    assert.equal(await page.locator(".fe-card").count(), 1);
    await page.keyboard.press("Escape");
    await page.locator(".fe-card").waitFor({ state: "detached" });
  });

  it("the brain button indexes again and reports the counts", async () => {
    await chat("/editor");
    await page.locator(".fe-row").first().waitFor(WAIT);
    // Opening again does not index again: the project already has its knowledge base.
    await page.getByRole("button", { name: "Проиндексировать проект для ИИ" }).click();
    await page.locator(".fe-status", { hasText: /Проект индексирован \(файлы→чанки\) · 3→\d+/ }).waitFor(WAIT);
  });
});

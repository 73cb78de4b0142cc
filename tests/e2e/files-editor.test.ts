/**
 * The editor panel in Chromium against the reference service: the current project's files as a
 * tree that loads folders as they open, tabs that keep their text, saves that keep a file's line
 * ends and byte-order mark, the questions before unsaved text is lost and before a file changed on
 * disk is overwritten, the inline AI edit undone with Ctrl+Z, quick open ranked by name, search in
 * files, new file, rename and delete, and the knowledge base indexed on first opening and by hand.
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
let token: string;
let projectDir: string;

const WAIT = { timeout: 20_000 };
const MAIN_PY = 'def greet(name):\n    return "hello " + name\n\nprint(greet("world"))\n';

function apiAs<T>(method: string, path: string, body?: unknown): Promise<T> {
  return serviceApi<T>(service, token, method, path, body);
}

/** Where a file of the project lies on the service's disk. */
function diskPath(path: string): string {
  return join(service.dataDir, "workspace", projectDir.replace(/^\/workspace\//, ""), path);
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
  await putFile(projectDir, "tests/test_health.py", "def test_health():\n    assert greet\n");
  await putFile(projectDir, "api/latest-endpoint-part3.py", "x = 3\n");
  await writeFile(diskPath("win.txt"), Buffer.from("\ufeffone\r\ntwo\r\n"));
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

/**
 * Sends a line from the composer. While a bare command name is typed the composer's command list
 * is open and Enter picks from it, so a command goes with the blank that ends its name.
 */
async function chat(line: string): Promise<void> {
  const composer = page.locator("textarea").first();
  await composer.fill(line.startsWith("/") && !line.includes(" ") ? line + " " : line);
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

const activePath = () => page.locator(".fe-path").textContent();
const tabPaths = () => page.locator(".fe-tab").evaluateAll((nodes) => nodes.map((node) => node.getAttribute("data-path")));

async function typeAtEnd(text: string): Promise<void> {
  await page.locator(".cm-content").click();
  await page.keyboard.press("Control+End");
  await page.keyboard.type(text);
}

/** Answers the open question by its button. */
async function answer(which: "save" | "discard" | "overwrite" | "reload" | "compare" | "delete"): Promise<void> {
  const button = page.locator(`.fe-question [data-answer="${which}"]`);
  await button.waitFor(WAIT);
  await button.click();
  await page.locator(".fe-question").waitFor({ state: "detached" });
}

describe("editor panel in a browser", () => {
  it("names where the files are, shows the top folder, loads a folder when it opens, and indexes the project on first opening", async () => {
    await chat("/editor");
    await page.locator(".fe-row").first().waitFor(WAIT);
    assert.equal(await page.locator(".fe-place").textContent(), "На сервере:" + projectDir);
    assert.deepEqual(await treeRows(), ["api", "src", "tests", "README.md", "win.txt"]);
    await page.locator('.fe-row[data-path="src"]').click();
    await waitFor(async () => (await treeRows()).join() === "api,src,main.py,util.py,tests,README.md,win.txt", "src opened");
    await page.locator(".fe-status", { hasText: /Проект индексирован \(файлы→чанки\) · \d+→/ }).waitFor(WAIT);
    const status = await apiAs<{ indexed: boolean }>("GET", "/projects/knowledge/status?project_dir=" + encodeURIComponent(projectDir));
    assert.equal(status.indexed, true);
  });

  it("opens a file, marks it changed, saves it with Ctrl+S, and shows the saved text when opened again", async () => {
    await page.locator('.fe-row[data-path="src/main.py"]').click();
    await waitFor(async () => (await editorText()).includes('print(greet("world"))'), "the file in the editor");
    assert.equal(await activePath(), "src/main.py");
    assert.equal(await page.locator(".fe-dirty").count(), 0);

    await typeAtEnd("# saved from the editor");
    await page.locator(".fe-dirty").waitFor(WAIT);
    await page.keyboard.press("Control+s");
    await page.locator(".fe-status", { hasText: "Сохранено · " }).waitFor(WAIT);
    assert.equal(await page.locator(".fe-dirty").count(), 0);
    assert.equal(await readFile(diskPath("src/main.py"), "utf8"), MAIN_PY + "# saved from the editor");

    await closePanel();
    await chat("/editor src/main.py");
    await waitFor(async () => (await page.locator(".cm-content").count()) > 0 && (await editorText()).includes("# saved from the editor"), "the saved text after reopening");
  });

  it("saves a CR LF file with a byte-order mark in its own format", async () => {
    await page.locator('.fe-row[data-path="win.txt"]').click();
    await waitFor(async () => (await activePath()) === "win.txt" && (await editorText()).startsWith("one\ntwo"), "win.txt open");
    assert.equal(await page.locator(".fe-format").textContent(), "CRLF · BOM");
    await typeAtEnd("three\n");
    await page.keyboard.press("Control+s");
    await page.locator(".fe-status", { hasText: "Сохранено · " }).waitFor(WAIT);
    assert.deepEqual(await readFile(diskPath("win.txt")), Buffer.from("\ufeffone\r\ntwo\r\nthree\r\n"));
  });

  it("keeps each tab's unsaved text when switching, and asks before closing a changed tab", async () => {
    await page.locator('.fe-row[data-path="README.md"]').click();
    await waitFor(async () => (await activePath()) === "README.md", "README open");
    await typeAtEnd("unsaved words");
    await page.locator('.fe-tab[data-path="src/main.py"] .fe-tab-main').click();
    await waitFor(async () => (await activePath()) === "src/main.py", "back on main.py");
    await page.locator('.fe-tab[data-path="README.md"] .fe-tab-main').click();
    await waitFor(async () => (await editorText()).includes("unsaved words"), "the typed text kept");
    assert.equal(await page.locator('.fe-tab[data-path="README.md"] .fe-tab-mark').count(), 1);

    await page.locator('.fe-tab[data-path="README.md"] .fe-tab-close').click();
    await page.locator(".fe-question", { hasText: "В файле README.md есть несохранённые изменения." }).waitFor(WAIT);
    await answer("discard");
    assert.deepEqual(await tabPaths(), ["src/main.py", "win.txt"]);
    assert.equal(await readFile(diskPath("README.md"), "utf8"), "# Demo\n");
  });

  it("a save over a file changed on disk asks, compares side by side, and writes only when told", async () => {
    await page.locator('.fe-row[data-path="README.md"]').click();
    await waitFor(async () => (await activePath()) === "README.md", "README open");
    await typeAtEnd("mine\n");
    await writeFile(diskPath("README.md"), "# Changed elsewhere\n");
    await page.keyboard.press("Control+s");
    await page.locator(".fe-question", { hasText: "Файл изменился на диске" }).waitFor(WAIT);
    assert.equal(await readFile(diskPath("README.md"), "utf8"), "# Changed elsewhere\n", "nothing written before the answer");
    await answer("compare");
    await page.locator(".fe-compare .cm-mergeView").waitFor(WAIT);
    assert.ok((await page.locator(".fe-compare").textContent())?.includes("# Changed elsewhere"));
    await page.locator('.fe-compare [data-answer="overwrite"]').click();
    await page.locator(".fe-status", { hasText: "Сохранено · " }).waitFor(WAIT);
    assert.equal(await readFile(diskPath("README.md"), "utf8"), "# Demo\nmine\n");
  });

  it("replaces the selection with the AI's rewrite as one change that Ctrl+Z takes back", async () => {
    await page.locator('.fe-tab[data-path="src/main.py"] .fe-tab-main').click();
    await waitFor(async () => (await activePath()) === "src/main.py", "main.py shown");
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

  it("quick open searches the whole project, whole names first, and opens with Enter", async () => {
    await page.keyboard.press("Control+p");
    const input = page.locator(".fe-quick-input input");
    await input.waitFor(WAIT);
    await waitFor(async () => (await page.locator(".fe-quick-path").count()) === 6, "every file of the project, not only the opened folders");
    await input.fill("test");
    await waitFor(async () => (await page.locator(".fe-quick-path").allTextContents()).join() === "tests/test_health.py,api/latest-endpoint-part3.py", "ranked");
    await input.fill("zzz");
    await page.locator(".fe-quick-empty", { hasText: "Файлы не найдены" }).waitFor(WAIT);
    await input.fill("utpy");
    await waitFor(async () => (await page.locator(".fe-quick-path").allTextContents()).join() === "src/util.py", "one match");
    await page.keyboard.press("Enter");
    await page.locator(".fe-quick-card").waitFor({ state: "detached" });
    await waitFor(async () => (await activePath()) === "src/util.py", "the picked file open");
    assert.ok((await editorText()).includes("def util():"));
  });

  it("searches in files, groups the lines by file, and opens a file at the line picked", async () => {
    await page.getByRole("tab", { name: "Поиск в файлах" }).click();
    const input = page.getByRole("textbox", { name: "Поиск в файлах" });
    await input.fill("greet");
    await input.press("Enter");
    await page.locator(".fe-hit").first().waitFor(WAIT);
    const hits = await page.locator(".fe-hit").evaluateAll((nodes) => nodes.map((node) => node.getAttribute("data-path") + ":" + node.getAttribute("data-line")));
    assert.deepEqual(hits, ["src/main.py:1", "src/main.py:4", "tests/test_health.py:2"]);
    await page.locator('.fe-hit[data-path="tests/test_health.py"]').click();
    await waitFor(async () => (await activePath()) === "tests/test_health.py", "opened from search");
    await waitFor(() => page.locator(".cm-activeLine").evaluate((node) => (node as HTMLElement).innerText.includes("assert greet")), "the caret on the found line");
    await page.getByRole("tab", { name: "Файлы" }).click();
  });

  it("makes, renames and deletes files from the tree, asking before the delete", async () => {
    await page.getByRole("button", { name: "Новый файл" }).click();
    const name = page.locator(".fe-name-input");
    await name.waitFor(WAIT);
    await name.fill("notes/todo.md");
    await name.press("Enter");
    await waitFor(async () => (await activePath()) === "notes/todo.md", "the new file open");
    assert.equal(await readFile(diskPath("notes/todo.md"), "utf8"), "");

    await page.locator('.fe-row[data-path="notes/todo.md"]').focus();
    await page.keyboard.press("F2");
    await page.locator(".fe-name-input").fill("done.md");
    await page.locator(".fe-name-input").press("Enter");
    await waitFor(async () => (await activePath()) === "notes/done.md", "the tab follows the rename");
    await access(diskPath("notes/done.md"));

    await page.locator('.fe-row[data-path="notes"]').focus();
    await page.keyboard.press("Delete");
    await page.locator(".fe-question", { hasText: "Удалить папку notes со всем содержимым?" }).waitFor(WAIT);
    await answer("delete");
    await waitFor(async () => !(await tabPaths()).includes("notes/done.md"), "its tab closed");
    await assert.rejects(access(diskPath("notes")));
  });

  it("Ctrl+Shift+S offers to save the selection as a snippet; Escape closes only that dialog", async () => {
    await page.locator('.fe-tab[data-path="src/util.py"] .fe-tab-main').click();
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

  it("Escape over quick open closes only quick open; the next one asks about the unsaved file, then closes the panel", async () => {
    await page.keyboard.press("Control+p");
    await page.locator(".fe-quick-card").waitFor(WAIT);
    await page.keyboard.press("Escape");
    await page.locator(".fe-quick-card").waitFor({ state: "detached" });
    assert.equal(await page.locator(".fe-card").count(), 1);
    // main.py still holds the undone AI edit: changed since its save.
    await page.keyboard.press("Escape");
    await page.locator(".fe-question", { hasText: "Сохранить изменения?" }).waitFor(WAIT);
    assert.equal(await page.locator(".fe-card").count(), 1, "nothing closes before the answer");
    await answer("discard");
    await page.locator(".fe-card").waitFor({ state: "detached" });
  });

  it("brings the project's tabs back on the next opening, and the brain button indexes again", async () => {
    await chat("/editor");
    await page.locator(".fe-row").first().waitFor(WAIT);
    await waitFor(async () => (await tabPaths()).sort().join() === "README.md,src/main.py,src/util.py,tests/test_health.py,win.txt", "the tabs of last time");
    // Opening again does not index again: the project already has its knowledge base.
    await page.getByRole("button", { name: "Проиндексировать проект для ИИ" }).click();
    await page.locator(".fe-status", { hasText: /Проект индексирован \(файлы→чанки\) · \d+→\d+/ }).waitFor(WAIT);
  });
});

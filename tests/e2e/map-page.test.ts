/**
 * The project map in Chromium against the reference service, on a small git repository: both
 * modes draw, a task that finishes while the page is open flashes the leaves it changed, and the
 * exports come out at their sizes under the project's safe file name. A second project, without
 * git, is drawn in the light look: its feed reads as words, its stopped task is not marked as a
 * success, and its empty history says why.
 */
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { readFile } from "node:fs/promises";
import type { Page } from "playwright-core";
import type { TestBrowser } from "./browser.ts";
import { serviceApi, type SiteService, startSiteAndBrowser, stopSiteAndBrowser } from "./account-harness.ts";
import { makeGitProject, runTask, type MapProject } from "./map-fixture.ts";
import { seriousAxeFindings } from "./axe-check.ts";
import { FAILING_UPDATE_CHECK, QUIET_DESKTOP_BRIDGE } from "./fake-bridge.ts";

let service: SiteService;
let browser: TestBrowser;
let token: string;
let project: MapProject;

const WAIT = { timeout: 20000 };

before(async () => {
  ({ service, browser } = await startSiteAndBrowser());
  token = await service.signIn(`map-${Date.now()}@example.com`);
  // Cyrillic letters and a blank only: the whole name is one run outside the safe file-name set.
  project = await makeGitProject(service, token, "Чайная лавка");
  // A finished task gives the files their first statuses, so later changes have something to differ from.
  await runTask(service, token, project.id, "Landing page for the shop");
});
after(() => stopSiteAndBrowser({ service, browser }));

/** The query of every architecture request the page made, in order. */
const architectureQueries = new WeakMap<Page, string[]>();

/** The map page; `scripts` run before the page's own, in order (a desktop-bridge stand-in). */
async function openMap(...scripts: string[]): Promise<Page> {
  const page = await browser.context.newPage();
  for (const script of scripts) await page.addInitScript(script);
  const queries: string[] = [];
  architectureQueries.set(page, queries);
  page.on("request", (request) => {
    if (request.url().includes("/architecture")) queries.push(new URL(request.url()).search);
  });
  await page.setViewportSize({ width: 1440, height: 900 });
  await page.addInitScript((tok) => localStorage.setItem("quorix_token", tok), token);
  await page.goto(service.url + "/map/");
  await page.locator("svg.am-drawing").waitFor(WAIT);
  return page;
}

/** Waits until a task has reached one of the given states. */
async function waitForStatus(taskId: string, states: string[]): Promise<void> {
  const deadline = Date.now() + 30000;
  for (;;) {
    const state = await serviceApi<{ status: string }>(service, token, "GET", "/tasks/" + taskId);
    if (states.includes(state.status)) return;
    if (Date.now() > deadline) throw new Error(`task ${taskId}: ${state.status}`);
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
}

/** The width and height written in a PNG's header. */
function pngSize(bytes: Buffer): { width: number; height: number } {
  assert.equal(bytes.subarray(1, 4).toString("latin1"), "PNG");
  return { width: bytes.readUInt32BE(16), height: bytes.readUInt32BE(20) };
}

async function download(page: Page, action: string): Promise<{ name: string; bytes: Buffer }> {
  const [file] = await Promise.all([page.waitForEvent("download", WAIT), page.locator(`[data-action="${action}"]`).click()]);
  const path = await file.path();
  return { name: file.suggestedFilename(), bytes: await readFile(path) };
}

describe("project map page", () => {
  it("has no serious accessibility findings in either mode", async () => {
    const page = await openMap();
    try {
      await page.locator('svg.am-drawing[data-animate="0"]').waitFor(WAIT);
      assert.deepEqual(await seriousAxeFindings(page), [], "architecture");
      await page.getByRole("button", { name: "История" }).click();
      await page.locator('svg.am-drawing[data-mode="history"]').waitFor(WAIT);
      assert.deepEqual(await seriousAxeFindings(page), [], "history");
    } finally {
      await page.close();
    }
  });

  it("keeps the desktop's update line clear of the legend and within the drawing", async () => {
    const page = await openMap(QUIET_DESKTOP_BRIDGE, FAILING_UPDATE_CHECK);
    try {
      await page.locator(".update-status").waitFor(WAIT);
      const bar = (await page.locator(".update-bar").boundingBox())!;
      const legend = (await page.locator(".map-legend").boundingBox())!;
      const area = (await page.locator(".map-area").boundingBox())!;
      assert.ok(legend.y + legend.height <= bar.y, `the legend ends at ${legend.y + legend.height}, the line starts at ${bar.y}`);
      assert.ok(bar.x + bar.width <= area.x + area.width, `the line ends at ${bar.x + bar.width}, the drawing at ${area.x + area.width}`);
    } finally {
      await page.close();
    }
  });

  it("draws the folders as branches and the commits as history leaves", async () => {
    const page = await openMap();
    try {
      const drawing = page.locator("svg.am-drawing");
      assert.equal(await drawing.getAttribute("data-mode"), "arch");
      // The tree grows when first shown; the task finished before the page opened does not cut it short.
      await page.locator('svg.am-drawing[data-animate="1"]').waitFor(WAIT);
      await page.locator('svg.am-drawing[data-animate="0"]').waitFor(WAIT);
      assert.deepEqual(architectureQueries.get(page), [""]);
      const branches = await page.locator(".am-branch").evaluateAll((nodes) => nodes.map((node) => node.getAttribute("data-path")).sort());
      assert.deepEqual(branches, ["docs", "src", "tests"]);
      // Root files grow on top of the trunk; folder files along their branch.
      for (const path of ["README.md", "src/app.py", "tests/test_app.py", "docs/guide.md"]) {
        assert.ok((await page.locator(`.am-leaf[data-path="${path}"]`).count()) > 0, path);
      }
      assert.match((await page.locator(".map-legend").textContent()) ?? "", /2\s?коммита · готово: \d+/);

      await page.getByRole("button", { name: "История" }).click();
      await page.locator('svg.am-drawing[data-mode="history"]').waitFor(WAIT);
      assert.equal(await page.locator(".am-leaf").count(), 2);
      const text = (await drawing.textContent()) ?? "";
      assert.ok(text.includes("Add the shop's API and tests") && text.includes("Первый коммит"), text);
      // The newest commit is the one in progress.
      assert.equal(await page.locator(".am-leaf").first().getAttribute("data-status"), "progress");
    } finally {
      await page.close();
    }
  });

  it("flashes the leaf of a file that a task finished while the page was open, after refreshing", async () => {
    const page = await openMap();
    const architecture = architectureQueries.get(page)!;
    try {
      await page.locator('svg.am-drawing[data-animate="0"]').waitFor(WAIT);
      assert.equal(await page.locator(".am-ring").count(), 0);
      const taskId = await runTask(service, token, project.id, "Second page for the shop");
      const events = await serviceApi<{ kind: string; data: { results?: { path: string }[] } }[]>(service, token, "GET", `/tasks/${taskId}/events`);
      const written = events.find((event) => event.kind === "patch_applied")!.data.results![0]!.path;
      await page.locator(`.am-leaf[data-path="${written}"] .am-ring`).waitFor({ state: "attached", timeout: 30000 });
      assert.ok(architecture.includes("?refresh=true"), architecture.join(" "));
      // A refresh keeps the tree grown: no second growth.
      assert.equal(await page.locator("svg.am-drawing").getAttribute("data-animate"), "0");
      assert.ok((await page.locator(".map-feed-row[data-kind='task_completed']").count()) >= 1);
    } finally {
      await page.close();
    }
  });

  it("exports a 1880 × 1520 PNG and a 1200 × 630 card under the safe name", async () => {
    const page = await openMap();
    try {
      const png = await download(page, "png");
      assert.equal(png.name, "quorix-tree-_.png");
      assert.deepEqual(pngSize(png.bytes), { width: 1880, height: 1520 });

      const card = await download(page, "card");
      assert.equal(card.name, "quorix-tree-card-_.png");
      assert.deepEqual(pngSize(card.bytes), { width: 1200, height: 630 });
    } finally {
      await page.close();
    }
  });

  it("in the light look, tells a project without git in words: a plain feed, a stop that is no success, and why there is no history", async () => {
    const plainProject = await serviceApi<{ project_id: string }>(service, token, "POST", "/projects", { name: "Без истории" });
    await runTask(service, token, plainProject.project_id, "Сделать **страницу** входа");
    const stopped = await serviceApi<{ id: string }>(service, token, "POST", "/tasks", {
      title: "Долгая проверка", prompt: "Долгая проверка #steps=1 #sleep=60", project_id: plainProject.project_id, auto_exec: true,
    });
    await serviceApi(service, token, "POST", `/tasks/${stopped.id}/cancel`, {});
    await waitForStatus(stopped.id, ["cancelled"]);

    const page = await browser.context.newPage();
    try {
      await page.setViewportSize({ width: 1440, height: 900 });
      await page.addInitScript(
        ([tok, id]) => {
          localStorage.setItem("quorix_token", tok!);
          localStorage.setItem("quorix_project_id", id!);
          localStorage.setItem("quorix_theme", "light");
        },
        [token, plainProject.project_id],
      );
      await page.goto(service.url + "/map/");
      await page.locator('svg.am-drawing[data-animate="0"]').waitFor(WAIT);
      // The page and the drawing follow the light look: a light ground, dark labels on the branches.
      const colours = await page.evaluate(() => ({
        ground: getComputedStyle(document.querySelector(".map-page")!).backgroundColor,
        labels: [...new Set([...document.querySelectorAll("svg.am-drawing text")].map((text) => getComputedStyle(text).fill))].sort(),
      }));
      assert.equal(colours.ground, "rgb(243, 245, 249)");
      assert.ok(colours.labels.length > 0);
      for (const fill of colours.labels) assert.ok(["rgb(36, 48, 66)", "rgb(79, 90, 108)"].includes(fill), `a label drawn in ${fill}`);

      // Both tasks' ends are in the feed, one line each; only the one that did its work carries the success tone.
      const endRows = page.locator('.map-feed-row:is([data-kind="task_completed"], [data-kind="task_cancelled"], [data-kind="task_done"])');
      await endRows.nth(1).waitFor(WAIT);
      const ends = await endRows.evaluateAll((rows) =>
        rows.map((row) => [row.getAttribute("data-kind"), row.getAttribute("data-tone"), row.querySelector(".map-row-main")!.textContent]).sort(),
      );
      assert.deepEqual(ends, [["task_cancelled", "muted", "Задача остановлена"], ["task_completed", "ok", "Задача выполнена"]]);
      const lines = await page.locator(".map-feed-row .map-row-main").allTextContents();
      assert.ok(lines.length > 4, lines.join(" | "));
      for (const line of lines) assert.doesNotMatch(line, /##|`|\*\*/, line);

      const why = "Истории нет: она строится по коммитам git, а папка проекта — не git-репозиторий.";
      assert.equal(await page.locator(".map-none").textContent(), why);
      await page.getByRole("button", { name: "История" }).click();
      await page.locator('svg.am-drawing[data-mode="history"]').waitFor(WAIT);
      assert.equal(await page.locator(".map-empty-note").textContent(), why);
      assert.deepEqual(await seriousAxeFindings(page), [], "light look, empty history");
    } finally {
      await page.close();
    }
  });
});

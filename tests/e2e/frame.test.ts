/**
 * The frame in a real browser against the built site: landing redirect inside the host, routes
 * and their page head, the style-sheet repair, the live theme switch, and the offline cache.
 * Needs `web/out` built first (`make web` or `cd web && npx vite build`).
 */
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { existsSync, readFileSync, readdirSync } from "node:fs";
import { join } from "node:path";
import type { Page } from "playwright-core";
import { launchBrowser, type TestBrowser } from "./browser.ts";
import { QUIET_DESKTOP_BRIDGE } from "./fake-bridge.ts";
import { SITE_ROOT, startStaticServer, type StaticServer } from "./static-server.ts";
import { ROUTES } from "../../web/build/routes.ts";
import { SITE_DESCRIPTION, SITE_TITLE } from "../../web/build/page-head.ts";

if (!existsSync(join(SITE_ROOT, "index.html"))) {
  throw new Error("web/out is missing: build the site first (cd web && npx vite build)");
}

// The origin the site was built for, the same default as the build's.
const SERVICE_ORIGIN = (process.env.QUORIX_SERVICE_ORIGIN || "http://127.0.0.1:8787").replace(/\/+$/, "");

// The frame's shared sheet is found by what it holds (the error card every page carries): its
// file name follows whichever module the bundler names the shared chunk after.
const FRAME_CSS = readdirSync(join(SITE_ROOT, "_next/static")).find(
  (name) => name.endsWith(".css") && readFileSync(join(SITE_ROOT, "_next/static", name), "utf8").includes(".error-card-wrap{"),
);

async function withPage<T>(
  browser: TestBrowser,
  run: (page: Page) => Promise<T>,
): Promise<T> {
  const page = await browser.context.newPage();
  try {
    return await run(page);
  } finally {
    await page.close();
  }
}

describe("frame in the browser", () => {
  let server: StaticServer;
  let browser: TestBrowser;

  before(async () => {
    server = await startStaticServer();
    browser = await launchBrowser();
  });
  after(async () => {
    await browser?.close();
    await server?.close();
  });

  it("shows the landing page at / in a browser, without the update prompt", async () => {
    await withPage(browser, async (page) => {
      await page.goto(server.url + "/");
      await page.locator("main.landing-main").waitFor();
      assert.equal(new URL(page.url()).pathname, "/");
      assert.equal(await page.locator("text=Проверить обновления").count(), 0);
    });
  });

  it("inside the host, / lands on /workspace/ without a history entry and offers the update check", async () => {
    // A fresh tab's history after one plain navigation, to compare with.
    const plainLength = await withPage(browser, async (page) => {
      await page.goto(server.url + "/workspace/");
      return page.evaluate(() => history.length);
    });
    await withPage(browser, async (page) => {
      await page.addInitScript(QUIET_DESKTOP_BRIDGE);
      await page.goto(server.url + "/");
      await page.waitForURL(server.url + "/workspace/");
      assert.equal(await page.evaluate(() => history.length), plainLength);
      await page.getByRole("button", { name: "Проверить обновления" }).waitFor();
      await page.getByText("v0.9.36").waitFor();
    });
  });

  it("answers every route with its page and head, /terms with the terms page, unknown paths with 404", async () => {
    const pages = ROUTES.filter((route) => route.dir !== "terms").map((route) => ({
      path: "/" + route.dir,
      title: route.title ?? SITE_TITLE,
      robots: route.noindex ? "noindex" : null,
    }));
    pages.push({ path: "/404.html", title: "404 · QUORIX", robots: "noindex" });
    await withPage(browser, async (page) => {
      const meta = (selector: string) => page.locator(selector).first().getAttribute("content");
      for (const route of pages) {
        const response = await page.goto(server.url + route.path);
        assert.equal(response?.status(), 200, route.path);
        assert.equal(await page.locator("#app > *").count() > 0, true, route.path + " draws its page");
        assert.equal(await page.title(), route.title, route.path);
        assert.equal(await page.locator("html").getAttribute("lang"), "ru", route.path);
        assert.equal(await meta('meta[name="description"]'), SITE_DESCRIPTION, route.path);
        assert.equal(await meta('meta[property="og:title"]'), route.title, route.path);
        assert.equal(await meta('meta[property="og:url"]'), SERVICE_ORIGIN + "/", route.path);
        assert.equal(await meta('meta[name="twitter:card"]'), "summary", route.path);
        assert.equal(await meta('meta[name="theme-color"]'), "#060a12", route.path);
        const robots = (await page.locator('meta[name="robots"]').count()) > 0 ? await meta('meta[name="robots"]') : null;
        assert.equal(robots, route.robots, route.path);
        const data = JSON.parse((await page.locator('script[type="application/ld+json"]').textContent()) ?? "{}");
        assert.equal(data["@type"], "SoftwareApplication", route.path);
      }

      await page.goto(server.url + "/terms");
      await page.waitForURL(server.url + "/legal/terms");

      const missing = await page.goto(server.url + "/no/such/page");
      assert.equal(missing?.status(), 404);
      await page.getByRole("heading", { name: "Такой страницы нет" }).waitFor();
    });
  });

  it("switches the theme live when the operating system does, while the theme is system", async () => {
    await withPage(browser, async (page) => {
      await page.emulateMedia({ colorScheme: "light" });
      await page.goto(server.url + "/login");
      await page.evaluate(() => localStorage.setItem("quorix_theme", "system"));
      await page.reload();
      const look = () => page.evaluate(() => document.documentElement.getAttribute("data-theme"));
      await page.waitForFunction(() => document.documentElement.getAttribute("data-theme") === "light");
      await page.evaluate(() => ((window as unknown as { stillHere: boolean }).stillHere = true));
      await page.emulateMedia({ colorScheme: "dark" });
      await page.waitForFunction(() => document.documentElement.getAttribute("data-theme") === "dark");
      assert.equal(await look(), "dark");
      assert.equal(await page.evaluate(() => (window as unknown as { stillHere?: boolean }).stillHere), true);
      const background = await page.evaluate(() => getComputedStyle(document.body).backgroundColor);
      assert.equal(background, "rgb(15, 15, 35)");
    });
  });
});

describe("style-sheet repair", () => {
  it("inlines a sheet that arrived empty", async () => {
    assert.ok(FRAME_CSS, "the build has a frame style sheet");
    const server = await startStaticServer({
      override: (_req, res, url) => {
        // The first load of the sheet comes back empty; the repair's own fetch gets the real file.
        if (url.pathname.endsWith(FRAME_CSS) && !url.searchParams.has("cb")) {
          res.writeHead(200, { "Content-Type": "text/css" }).end("");
          return true;
        }
        return false;
      },
    });
    const browser = await launchBrowser();
    try {
      await withPage(browser, async (page) => {
        await page.goto(server.url + "/login");
        // The first broken sheet makes the repair refetch every sheet of the page; the frame's
        // own sheet must be among the inlined ones.
        const healed = page.locator(`style[data-quorix-healed="/_next/static/${FRAME_CSS}"]`);
        await healed.waitFor({ state: "attached" });
        assert.equal(await page.locator(`link[href="/_next/static/${FRAME_CSS}"][rel="stylesheet"]`).count(), 0);
        assert.equal(await page.evaluate(() => getComputedStyle(document.body).backgroundColor), "rgb(15, 15, 35)");
        assert.equal(await page.evaluate(() => sessionStorage.getItem("quorix_css_heal")), null);
      });
    } finally {
      await browser.close();
      await server.close();
    }
  });

  it("tries the repair once per browsing session when the sheet keeps coming back empty", async () => {
    const server = await startStaticServer({
      override: (_req, res, url) => {
        if (url.pathname.endsWith(".css")) {
          res.writeHead(200, { "Content-Type": "text/css" }).end("");
          return true;
        }
        return false;
      },
    });
    const browser = await launchBrowser();
    const repairs = () => server.requests.filter((path) => path.includes(".css?cb=")).length;
    try {
      await withPage(browser, async (page) => {
        await page.goto(server.url + "/login");
        const sheets = await page.evaluate(() => document.querySelectorAll('link[rel="stylesheet"]').length);
        assert.ok(sheets >= 1);
        // Both timed inspections (0.8 s and 3 s after start) have run once the flag is set and 3 s passed.
        await page.waitForFunction(() => sessionStorage.getItem("quorix_css_heal") === "1");
        await page.waitForTimeout(3200);
        assert.equal(repairs(), sheets, "each sheet is refetched once");
        await page.reload();
        await page.waitForTimeout(3200);
        assert.equal(repairs(), sheets, "not again in the same browsing session");
        assert.equal(await page.locator("style[data-quorix-healed]").count(), 0);
      });
    } finally {
      await browser.close();
      await server.close();
    }
  });
});

describe("offline cache", () => {
  it("caches static files but not a 404, and offline page loads fail", async () => {
    const server = await startStaticServer();
    const browser = await launchBrowser({ serviceWorkers: "allow" });
    try {
      await withPage(browser, async (page) => {
        await page.goto(server.url + "/");
        await page.waitForFunction(() => navigator.serviceWorker?.controller != null, undefined, { timeout: 15000 });

        const status = (path: string) => page.evaluate(async (p) => (await fetch(p)).status, path);
        const cached = (path: string) =>
          page.evaluate(async (p) => !!(await (await caches.open("quorix-static-v5")).match(p)), path);

        assert.equal(await status("/favicon.svg"), 200);
        assert.equal(await cached("/favicon.svg"), true);
        const stored = await page.evaluate(async () => {
          const hit = await (await caches.open("quorix-static-v5")).match("/favicon.svg");
          return { type: hit?.headers.get("Content-Type"), cache: hit?.headers.get("Cache-Control") };
        });
        assert.deepEqual(stored, { type: "image/svg+xml", cache: "no-cache" });

        assert.equal(await status("/_next/static/no-such-file.js"), 404);
        assert.equal(await cached("/_next/static/no-such-file.js"), false);
        // Pages are never stored.
        assert.equal(await cached("/"), false);

        // Online, a page load passes through the worker to the network.
        const online = await page.goto(server.url + "/login");
        assert.equal(online?.status(), 200);
        assert.equal(await page.evaluate(() => navigator.serviceWorker.controller != null), true);

        await server.close();
        assert.equal(await status("/favicon.svg"), 200);
        await assert.rejects(page.goto(server.url + "/login"));
      });
    } finally {
      await browser.close();
      await server.close();
    }
  });
});

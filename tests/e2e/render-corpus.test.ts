/**
 * The injection corpus (tests/fixtures/render-corpus, one file per family) drawn through the real
 * message list in Chromium, as assistant replies, user messages and tool-group bodies. Nothing may
 * run, navigate, call the desktop bridge, or fetch anything but the page's own files; an outside
 * image loads only once it is clicked.
 */
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { readdirSync, readFileSync } from "node:fs";
import { join, resolve } from "node:path";
import type { Page } from "playwright-core";
import { launchBrowser, type TestBrowser } from "./browser.ts";
import { startRenderPage, type RenderPageServers } from "./render-harness.ts";

const CORPUS_DIR = resolve(import.meta.dirname, "../fixtures/render-corpus");

interface Payload {
  family: string;
  label: string;
  markdown: string;
}

function loadCorpus(outsideOrigin: string): Payload[] {
  return readdirSync(CORPUS_DIR)
    .filter((name) => name.endsWith(".json"))
    .flatMap((name) => {
      const file = JSON.parse(readFileSync(join(CORPUS_DIR, name), "utf8")) as { family: string; payloads: Omit<Payload, "family">[] };
      return file.payloads.map((p) => ({ family: file.family, label: p.label, markdown: p.markdown.replaceAll("{{OTHER}}", outsideOrigin) }));
    });
}

/** Records what a payload could do: dialogs, the bridge, and any of the usual script sinks. */
const WATCHERS = `
window.__seen = { scripts: [], bridge: [] };
for (const name of ["alert", "confirm", "prompt", "print"]) {
  window[name] = (...args) => { window.__seen.scripts.push(name + "(" + args.join(",") + ")"); };
}
window.__QUORIX__ = {
  invoke: (command, args) => { window.__seen.bridge.push("invoke " + command); return Promise.resolve(null); },
  listen: (event) => { window.__seen.bridge.push("listen " + event); return () => {}; },
  appVersion: () => { window.__seen.bridge.push("appVersion"); return Promise.resolve("0"); },
  checkUpdate: () => { window.__seen.bridge.push("checkUpdate"); return Promise.resolve(null); },
  restart: () => { window.__seen.bridge.push("restart"); return Promise.resolve(); },
};
`;

// Everything the renderer itself makes, with the attributes it sets; lucide's icons are SVG.
const TAGS = new Set(
  "div span p h1 h2 h3 h4 h5 h6 ul ol li blockquote table thead tbody tr th td em strong s a hr br code pre sup section button details summary svg path line circle rect polyline polygon".split(" "),
);
const ATTRIBUTES = new Set(
  "class style href target rel referrerpolicy start title role type tabindex open disabled data-fn data-fnref aria-label aria-hidden aria-live aria-disabled xmlns width height viewbox fill stroke stroke-width stroke-linecap stroke-linejoin d x y rx ry cx cy r points x1 y1 x2 y2".split(" "),
);

/** Every element and attribute in the list that is not one the renderer makes. */
async function strangers(page: Page) {
  return page.evaluate(
    ({ tags, attributes }) => {
      const found: string[] = [];
      for (const el of document.querySelectorAll("#list *")) {
        const tag = el.tagName.toLowerCase();
        if (!tags.includes(tag)) found.push("<" + tag + ">");
        for (const attr of el.attributes) {
          if (!attributes.includes(attr.name.toLowerCase())) found.push(tag + "[" + attr.name + "]");
          if (attr.name === "href" && !/^(https?:|mailto:)/.test(attr.value)) found.push(tag + "[href=" + attr.value + "]");
          if (attr.name === "style" && /url\(|expression|behavior|binding/i.test(attr.value)) found.push(tag + "[style=" + attr.value + "]");
        }
      }
      return found;
    },
    { tags: [...TAGS], attributes: [...ATTRIBUTES] },
  );
}

describe("rendering the injection corpus in Chromium", () => {
  let servers: RenderPageServers;
  let browser: TestBrowser;
  let page: Page;
  let corpus: Payload[];
  const navigations: string[] = [];
  const popups: string[] = [];
  const requests: string[] = [];

  before(async () => {
    servers = await startRenderPage();
    browser = await launchBrowser();
    corpus = loadCorpus(servers.outside.url);
    page = await browser.context.newPage();
    await page.addInitScript(WATCHERS);
    await page.goto(servers.page.url + "/");
    await page.waitForFunction(() => typeof window.renderMessages === "function");
    // Only what happens after the page stands counts.
    page.on("framenavigated", (frame) => navigations.push(frame.url()));
    page.on("popup", (popup) => popups.push(popup.url()));
    page.on("request", (request) => requests.push(request.url()));
  });
  after(async () => {
    await browser?.close();
    await servers?.close();
  });

  it("holds at least 300 labelled payloads in every family the renderer must survive", () => {
    const families = new Set(corpus.map((p) => p.family));
    for (const family of ["script-tags", "event-handlers", "scheme-links", "scheme-images", "reference-links", "autolinks", "svg-mathml", "navigation-elements", "css", "broken-nested", "unicode", "code-breakout", "footnotes"]) {
      assert.ok(families.has(family), family);
    }
    assert.ok(corpus.length >= 300, String(corpus.length));
    assert.equal(new Set(corpus.map((p) => p.family + p.label)).size, corpus.length, "labels are unique");
  });

  it("runs nothing, goes nowhere, calls no bridge and fetches nothing outside", async () => {
    const messages = corpus.flatMap((p) => [
      { role: "assistant", content: p.markdown },
      { role: "user", content: p.markdown },
      { role: "assistant", content: "", toolItems: [{ icon: "$", label: p.label, head: p.label, body: p.markdown, color: "accent-cyan" }] },
    ]);
    await page.evaluate((all) => window.renderMessages(all as never), messages);
    // A long history is drawn from its end in steps; wait until every payload is on the page.
    await page.waitForFunction((count) => document.querySelectorAll("#list .rd-item").length === count, messages.length);
    // Open every card so that their bodies are laid out and any deferred loading would start.
    await page.evaluate(() => document.querySelectorAll("#list details").forEach((d) => ((d as HTMLDetailsElement).open = true)));
    // Give anything scheduled (timers, lazy loads, meta refresh) a frame and a network round to act.
    await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => setTimeout(done, 0))));
    const marker = servers.page.url + "/settled";
    await page.evaluate((url) => fetch(url).catch(() => null), marker);

    const seen = await page.evaluate(() => window.__seen);
    assert.deepEqual(seen.scripts, []);
    assert.deepEqual(seen.bridge, []);
    assert.deepEqual(navigations, []);
    assert.deepEqual(popups, []);
    assert.deepEqual(requests.filter((url) => !url.startsWith(servers.page.url + "/")), []);
    assert.deepEqual(requests.filter((url) => url.includes("/leak/")), []);
    assert.deepEqual(servers.outside.requests, []);
    assert.deepEqual(await strangers(page), []);
    // Every payload really was drawn: one bubble per assistant and user message.
    assert.equal(await page.locator("#list .rd-message").count(), corpus.length * 2);
  });

  it("loads an outside image only after its click, without a referrer", async () => {
    const src = servers.outside.url + "/img/clicked.png?chat=secret";
    await page.evaluate((text) => window.renderMessages([{ role: "assistant", content: text }] as never), `![chart](${src})`);
    const button = page.locator("#list button.rd-image");
    assert.match((await button.textContent()) ?? "", /clicked\.png\?chat=secret/);
    assert.equal(servers.outside.requests.length, 0);
    const fetched = page.waitForRequest((request) => request.url() === src);
    await button.click();
    const request = await fetched;
    assert.equal(request.headers()["referer"] ?? "", "");
    assert.equal(await page.locator("#list img").getAttribute("src"), src);
  });
});

declare global {
  interface Window {
    __seen: { scripts: string[]; bridge: string[] };
    renderMessages(messages: unknown[]): void;
  }
}

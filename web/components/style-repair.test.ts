import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { HEALED_ATTRIBUTE, inspectStyleSheets, repairLink } from "./style-repair.ts";
import { CSS_HEAL_FLAG } from "../lib/storage/keys.ts";

let fetched: string[] = [];

function answerWith(status: number, body: string) {
  vi.stubGlobal(
    "fetch",
    vi.fn(async (url: string) => {
      fetched.push(url);
      return new Response(body, { status });
    }),
  );
}

// A parsed document has no browsing context, so the DOM does not try to load its links itself.
let doc: Document;

/** A style-sheet link whose loaded sheet the test decides: rules, none, or unreadable. */
function styleLink(href: string, sheet: "rules" | "empty" | "unreadable" | "missing"): HTMLLinkElement {
  const link = doc.createElement("link");
  Object.defineProperty(link, "sheet", {
    configurable: true,
    get() {
      if (sheet === "unreadable") return { get cssRules() { throw new DOMException("cross-origin", "SecurityError"); } };
      if (sheet === "missing") return null;
      return { cssRules: sheet === "rules" ? [{}] : [] };
    },
  });
  // Attributes set after connecting: the DOM loads a sheet itself only when a complete link is connected.
  doc.head.append(link);
  link.setAttribute("href", href);
  link.setAttribute("rel", "stylesheet");
  return link;
}

const flush = () => new Promise((resolve) => setTimeout(resolve, 0));

beforeEach(() => {
  fetched = [];
  doc = new DOMParser().parseFromString("<!doctype html><html><head></head><body></body></html>", "text/html");
});

afterEach(() => {
  vi.unstubAllGlobals();
  sessionStorage.clear();
});

describe("repairing one link", () => {
  it("inlines the fetched text right after the link, unhooks the link and clears the session flag", async () => {
    answerWith(200, "body{color:red}");
    sessionStorage.setItem(CSS_HEAL_FLAG, "1");
    const link = styleLink("/_next/static/frame.css", "empty");
    expect(await repairLink(link)).toBe(true);
    expect(fetched[0]).toMatch(/\/_next\/static\/frame\.css\?cb=\d+$/);
    const style = link.nextElementSibling as HTMLStyleElement;
    expect(style.tagName).toBe("STYLE");
    expect(style.getAttribute(HEALED_ATTRIBUTE)).toBe("/_next/static/frame.css");
    expect(style.textContent).toBe("body{color:red}");
    expect(link.hasAttribute("rel")).toBe(false);
    expect(link.hasAttribute("href")).toBe(false);
    expect(sessionStorage.getItem(CSS_HEAL_FLAG)).toBeNull();
  });

  it("joins the cache-buster with & when the address already has a query", async () => {
    answerWith(200, "a{}");
    await repairLink(styleLink("/x.css?v=2", "empty"));
    expect(fetched[0]).toMatch(/\/x\.css\?v=2&cb=\d+$/);
  });

  it.each([
    { case: "a 404 answer", status: 404, body: "a{}" },
    { case: "an empty answer", status: 200, body: "  \n" },
  ])("$case leaves the link as it was", async ({ status, body }) => {
    answerWith(status, body);
    sessionStorage.setItem(CSS_HEAL_FLAG, "1");
    const link = styleLink("/y.css", "empty");
    expect(await repairLink(link)).toBe(false);
    expect(link.getAttribute("rel")).toBe("stylesheet");
    expect(link.getAttribute("href")).toBe("/y.css");
    expect(doc.querySelector(`style[${HEALED_ATTRIBUTE}]`)).toBeNull();
    expect(sessionStorage.getItem(CSS_HEAL_FLAG)).toBe("1");
  });
});

describe("timed inspection", () => {
  it.each(["empty", "unreadable", "missing"] as const)(
    "a %s sheet sets the flag and repairs every sheet once per session",
    async (kind) => {
      answerWith(200, "");
      styleLink("/ok.css", "rules");
      styleLink("/bad.css", kind);
      inspectStyleSheets(doc);
      await flush();
      expect(sessionStorage.getItem(CSS_HEAL_FLAG)).toBe("1");
      expect(fetched.map((url) => url.replace(/^.*?(\/[a-z]+\.css)\?cb=\d+$/, "$1")).sort()).toEqual(["/bad.css", "/ok.css"]);

      // The repair did not help (empty answer): the next inspection in this session does not fetch again.
      fetched = [];
      inspectStyleSheets(doc);
      await flush();
      expect(fetched).toEqual([]);
    },
  );

  it("clears the flag when every sheet has rules", () => {
    sessionStorage.setItem(CSS_HEAL_FLAG, "1");
    styleLink("/ok.css", "rules");
    inspectStyleSheets(doc);
    expect(sessionStorage.getItem(CSS_HEAL_FLAG)).toBeNull();
  });
});

/**
 * Repairs style sheets that failed to load or arrived empty (a flaky proxy, a half-written cache
 * entry). A broken sheet is fetched again past the HTTP cache and its text inlined right after
 * the link, so the page gets its look without a reload.
 *
 * The timed inspection repairs at most once per browsing session: the session flag stays set
 * while a repair did not help, so a server that keeps sending an empty sheet does not cause a
 * fetch on every page. Runs as an inline script in the head, before the sheets load, so that
 * their load errors are seen.
 */
import { readSession, removeSession, writeSession } from "../lib/storage/storage.ts";
import { CSS_HEAL_FLAG } from "../lib/storage/keys.ts";

export const HEALED_ATTRIBUTE = "data-quorix-healed";
/** When the page inspects its sheets, in milliseconds after start. */
export const INSPECTION_DELAYS_MS = [800, 3000] as const;

const inFlight = new WeakSet<HTMLLinkElement>();

function isStyleLink(node: unknown): node is HTMLLinkElement {
  return (
    typeof HTMLLinkElement !== "undefined" &&
    node instanceof HTMLLinkElement &&
    /(^|\s)stylesheet(\s|$)/i.test(node.getAttribute("rel") ?? "") &&
    !!node.getAttribute("href")
  );
}

function styleLinks(doc: Document): HTMLLinkElement[] {
  return Array.from(doc.querySelectorAll("link[rel~='stylesheet'][href]")).filter(isStyleLink);
}

/** A sheet is broken when it has no rules, or when its rules cannot be read. */
export function sheetIsBroken(link: HTMLLinkElement): boolean {
  try {
    const sheet = link.sheet;
    return !sheet || sheet.cssRules.length === 0;
  } catch {
    return true;
  }
}

/** Fetches the link's sheet again and inlines it; any failure leaves the link as it was. */
export async function repairLink(link: HTMLLinkElement): Promise<boolean> {
  const address = link.getAttribute("href");
  if (!address || inFlight.has(link)) return false;
  inFlight.add(link);
  try {
    const url = link.href || address;
    const response = await fetch(url + (url.includes("?") ? "&" : "?") + "cb=" + Date.now(), { cache: "no-store" });
    if (!response.ok) return false;
    const text = await response.text();
    if (text.trim() === "") return false;
    const doc = link.ownerDocument;
    const style = doc.createElement("style");
    style.setAttribute(HEALED_ATTRIBUTE, address);
    style.textContent = text;
    link.after(style);
    link.removeAttribute("rel");
    link.removeAttribute("href");
    removeSession(CSS_HEAL_FLAG);
    return true;
  } catch {
    return false;
  } finally {
    inFlight.delete(link);
  }
}

/**
 * One timed inspection. At the first broken sheet every sheet is repaired, unless a repair was
 * already tried in this session; a page whose sheets are all fine clears the flag.
 */
export function inspectStyleSheets(doc: Document = document): void {
  const links = styleLinks(doc);
  for (const link of links) {
    if (!sheetIsBroken(link)) continue;
    if (readSession(CSS_HEAL_FLAG) !== "1") {
      writeSession(CSS_HEAL_FLAG, "1");
      for (const each of links) void repairLink(each);
    }
    return;
  }
  removeSession(CSS_HEAL_FLAG);
}

/** Repairs failing links as they fail and schedules the timed inspections. */
export function installStyleRepair(doc: Document = document): void {
  // Load errors do not bubble; capturing on the document sees them for every link.
  doc.addEventListener(
    "error",
    (event) => {
      if (isStyleLink(event.target)) void repairLink(event.target);
    },
    true,
  );
  for (const delay of INSPECTION_DELAYS_MS) setTimeout(() => inspectStyleSheets(doc), delay);
}

import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { API_BASE } from "./api.ts";
import { accent, isDark, setAccent, setTheme, startTheme, theme } from "./theme.ts";
import { ACCENT_KEY, THEME_KEY } from "./storage/keys.ts";

/** A colour-scheme query the test can flip, like the operating system switching its preference. */
function fakeColourScheme(prefersDark: boolean) {
  const listeners = new Set<() => void>();
  const query = {
    get matches() {
      return prefersDark;
    },
    media: "(prefers-color-scheme: dark)",
    addEventListener: (_type: string, listener: () => void) => listeners.add(listener),
    removeEventListener: (_type: string, listener: () => void) => listeners.delete(listener),
  };
  vi.stubGlobal("matchMedia", () => query);
  return {
    flip(next: boolean) {
      prefersDark = next;
      for (const listener of [...listeners]) listener();
    },
    listenerCount: () => listeners.size,
  };
}

const root = () => document.documentElement;
let sent: { url: string; init: RequestInit }[] = [];
let stop: (() => void) | null = null;

beforeEach(() => {
  sent = [];
  vi.stubGlobal(
    "fetch",
    vi.fn(async (url: string, init: RequestInit) => {
      sent.push({ url, init });
      return new Response("{}");
    }),
  );
});

afterEach(() => {
  stop?.();
  stop = null;
  vi.unstubAllGlobals();
  localStorage.clear();
  root().removeAttribute("data-theme");
  root().removeAttribute("data-accent");
  delete (document as { startViewTransition?: unknown }).startViewTransition;
  theme.value = "dark";
  accent.value = "sky";
  isDark.value = true;
});

describe("theme service start", () => {
  it.each<{ stored: { theme?: string; accent?: string }; osDark: boolean; look: string; accentAttr: string; dark: boolean }>([
    { stored: {}, osDark: false, look: "dark", accentAttr: "sky", dark: true },
    { stored: { theme: "light", accent: "rose" }, osDark: true, look: "light", accentAttr: "rose", dark: false },
    { stored: { theme: "system" }, osDark: true, look: "dark", accentAttr: "sky", dark: true },
    { stored: { theme: "system" }, osDark: false, look: "light", accentAttr: "sky", dark: false },
    // Stored values are applied unvalidated: an unknown theme is light, an unknown accent is kept.
    { stored: { theme: "sepia", accent: "teal" }, osDark: true, look: "light", accentAttr: "teal", dark: false },
  ])("stored $stored with OS dark $osDark looks $look", ({ stored, osDark, look, accentAttr, dark }) => {
    fakeColourScheme(osDark);
    if (stored.theme !== undefined) localStorage.setItem(THEME_KEY, stored.theme);
    if (stored.accent !== undefined) localStorage.setItem(ACCENT_KEY, stored.accent);
    stop = startTheme();
    expect(root().getAttribute("data-theme")).toBe(look);
    expect(root().getAttribute("data-accent")).toBe(accentAttr);
    expect(isDark.value).toBe(dark);
    expect(sent).toEqual([]);
  });

  it("answers dark before it is first evaluated", () => {
    expect(isDark.value).toBe(true);
  });

  it("follows the operating system live while the theme is system, and stops when told", () => {
    const os = fakeColourScheme(false);
    localStorage.setItem(THEME_KEY, "system");
    stop = startTheme();
    expect(root().getAttribute("data-theme")).toBe("light");
    os.flip(true);
    expect(root().getAttribute("data-theme")).toBe("dark");
    expect(isDark.value).toBe(true);
    stop();
    stop = null;
    expect(os.listenerCount()).toBe(0);
  });

  it("ignores operating-system changes for an explicit theme", () => {
    const os = fakeColourScheme(false);
    localStorage.setItem(THEME_KEY, "dark");
    stop = startTheme();
    os.flip(false);
    expect(root().getAttribute("data-theme")).toBe("dark");
  });
});

describe("setTheme and setAccent", () => {
  it("signed out, setTheme stores, applies and still reports with an empty bearer token", () => {
    fakeColourScheme(true);
    stop = startTheme();
    setTheme("light");
    expect(localStorage.getItem(THEME_KEY)).toBe("light");
    expect(root().getAttribute("data-theme")).toBe("light");
    expect(isDark.value).toBe(false);
    expect(sent).toHaveLength(1);
    expect(sent[0]!.url).toBe(API_BASE + "/auth/me");
    expect(sent[0]!.init.method).toBe("PATCH");
    expect(new Headers(sent[0]!.init.headers).get("Authorization")?.trim()).toBe("Bearer");
    expect(JSON.parse(String(sent[0]!.init.body))).toEqual({ theme: "light", accent: "sky" });
  });

  it("setAccent reports the current theme with the new accent", () => {
    fakeColourScheme(false);
    localStorage.setItem(THEME_KEY, "system");
    stop = startTheme();
    setAccent("green");
    expect(localStorage.getItem(ACCENT_KEY)).toBe("green");
    expect(root().getAttribute("data-accent")).toBe("green");
    expect(JSON.parse(String(sent[0]!.init.body))).toEqual({ theme: "system", accent: "green" });
  });

  it("changes the look inside a view transition when the web view offers one", () => {
    fakeColourScheme(true);
    stop = startTheme();
    const transitions: Array<() => void> = [];
    (document as { startViewTransition?: unknown }).startViewTransition = (update: () => void) => {
      transitions.push(update);
    };
    setTheme("light");
    // Nothing changes until the transition runs its update.
    expect(root().getAttribute("data-theme")).toBe("dark");
    expect(transitions).toHaveLength(1);
    transitions[0]!();
    expect(root().getAttribute("data-theme")).toBe("light");
  });
});

/**
 * Starts Debian's Chromium for a test with a fresh profile folder, removed again on close.
 * Never a downloaded browser: the executable is the system's.
 */
import { chromium, type BrowserContext } from "playwright-core";
import { mkdtemp, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join } from "node:path";

export const CHROMIUM_PATH = process.env.QUORIX_CHROMIUM ?? "/usr/bin/chromium";

const CHROMIUM_ARGS = [
  "--headless",
  "--no-sandbox",
  "--disable-gpu",
  "--disable-quic",
  "--no-first-run",
  "--disable-background-networking",
  "--disable-component-update",
  "--disable-sync",
];

export interface TestBrowser {
  context: BrowserContext;
  close(): Promise<void>;
}

export async function launchBrowser(options: { serviceWorkers?: "allow" | "block" } = {}): Promise<TestBrowser> {
  const profile = await mkdtemp(join(tmpdir(), "quorix-e2e-"));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: CHROMIUM_PATH,
    headless: true,
    args: CHROMIUM_ARGS,
    // The desktop pages follow the system's language until the person chooses one; the tests
    // read Russian screens unless they choose English, so the test system speaks Russian.
    locale: "ru-RU",
    serviceWorkers: options.serviceWorkers ?? "block",
  });
  return {
    context,
    close: async () => {
      await context.close();
      await rm(profile, { recursive: true, force: true });
    },
  };
}

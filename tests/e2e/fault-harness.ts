/**
 * The reference service behind the fault proxy, with the website built for the proxy's address,
 * so every request and socket of the page goes through the proxy. The service can be restarted
 * on the same port and database while the proxy stays up, as a restarting service looks to a
 * page.
 */
import { mkdir, mkdtemp, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { buildSite, codeSignIn, serviceApi, serviceProcess } from "./account-harness.ts";
import { launchBrowser, type TestBrowser } from "./browser.ts";
import { FaultProxy } from "./fault-proxy.ts";

export interface FaultSite {
  proxy: FaultProxy;
  /** The service's own address, for the test's direct calls (never faulted). */
  serviceUrl: string;
  browser: TestBrowser;
  /** A signed-in session for a fresh address. */
  signIn(email: string): Promise<string>;
  /** A JSON request straight to the service as `token`. */
  api<T = any>(token: string, method: string, path: string, body?: unknown): Promise<T>;
  /** Stops the service and starts it again on the same port and data; the proxy answers 502 meanwhile. */
  restart(options?: { downWhile?: () => Promise<void> }): Promise<void>;
  close(): Promise<void>;
}

export async function startFaultSite(): Promise<FaultSite> {
  const base = await mkdtemp(join(tmpdir(), "quorix-fault-"));
  const siteDir = join(base, "site");
  await mkdir(siteDir);
  const proxy = await FaultProxy.start();
  let browser: TestBrowser | null = null;
  const { launch, stop } = serviceProcess({ siteDir, dataDir: join(base, "data"), extraArgs: ["--allow-origin", proxy.url] });

  const close = async () => {
    await browser?.close();
    await proxy.close();
    await stop();
    await rm(base, { recursive: true, force: true });
  };

  try {
    const serviceUrl = await launch(0);
    proxy.targetPort = Number(new URL(serviceUrl).port);
    await buildSite(siteDir, proxy.url);
    browser = await launchBrowser();

    const signIn = (email: string) => codeSignIn(serviceUrl, email);
    const api = (token: string, method: string, path: string, body?: unknown) => serviceApi<any>({ url: serviceUrl }, token, method, path, body);
    const restart = async (options: { downWhile?: () => Promise<void> } = {}) => {
      await stop();
      await options.downWhile?.();
      const again = await launch(proxy.targetPort);
      if (again !== serviceUrl) throw new Error(`the service came back on ${again}, not ${serviceUrl}`);
    };
    return { proxy, serviceUrl, browser, signIn, api, restart, close };
  } catch (error) {
    await close();
    throw error;
  }
}

/**
 * The website for one test service, made from a site that is already built. The pages bake the
 * service origin in at build time, so each test file used to build the whole site again for the
 * port its service got (about twenty seconds of the two cores, once per file). `make test-e2e`
 * builds the site once (web/out, for QUORIX_SERVICE_ORIGIN) and names it in QUORIX_E2E_SITE; a
 * file then copies it and writes its own origin where the built one stands. The origin appears
 * only as a whole string (page heads, the structured data, the scripts' one constant), so the copy
 * is the page a build for that origin would give. Run on its own, a file still builds the site.
 */
import { cp, readdir, readFile, writeFile } from "node:fs/promises";
import { join } from "node:path";

/** Files that may hold the origin; fonts, pictures and the PDF are copied as they are. */
const TEXT_FILE = /\.(html|js|css|txt|json|xml|webmanifest)$/;

/** The built site and the origin it was built for, when the run handed one over. */
export function prebuiltSite(env: NodeJS.ProcessEnv = process.env): { dir: string; origin: string } | null {
  const dir = env.QUORIX_E2E_SITE;
  if (!dir) return null;
  return { dir, origin: env.QUORIX_SERVICE_ORIGIN || "http://127.0.0.1:8787" };
}

/** Copies `built` (made for `builtOrigin`) into `siteDir` for pages that reach `origin`. */
export async function copySiteFor(built: string, builtOrigin: string, siteDir: string, origin: string): Promise<void> {
  await cp(built, siteDir, { recursive: true });
  const entries = await readdir(siteDir, { recursive: true, withFileTypes: true });
  await Promise.all(
    entries
      .filter((entry) => entry.isFile() && TEXT_FILE.test(entry.name))
      .map(async (entry) => {
        const path = join(entry.parentPath, entry.name);
        const text = await readFile(path, "utf8");
        if (text.includes(builtOrigin)) await writeFile(path, text.replaceAll(builtOrigin, origin));
      }),
  );
}

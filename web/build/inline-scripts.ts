/**
 * Builds the small scripts that every page carries inline at the top of its head. They must run
 * before the page's style sheets and module scripts load, so they cannot be ordinary bundled
 * entries; they are bundled on their own and pasted into the head instead.
 */
import { build } from "esbuild";

/** Bundles `entry` into one minified self-running script, safe to place inside a script element. */
export async function buildInlineScript(entry: string): Promise<string> {
  const result = await build({
    entryPoints: [entry],
    bundle: true,
    write: false,
    format: "iife",
    minify: true,
    target: "es2017",
    legalComments: "none",
  });
  const code = result.outputFiles[0]?.text.trim() ?? "";
  if (code === "") throw new Error("inline script " + entry + " built to nothing");
  // "</script" inside a string would end the element early.
  return code.replace(/<\/(script)/gi, "<\\/$1");
}

/**
 * Prints the renderer's test page as one JSON object { js, css } with a plain (non-module) script,
 * for the desktop test that injects it into a page the real host serves.
 */
import { buildCorpusPage } from "./corpus-page.build.ts";

const files = await buildCorpusPage("dark", "iife");
process.stdout.write(JSON.stringify({ js: files.js, css: files.css }));

/**
 * The review test page: the merge view and the approval drawn through the real renderer.
 */
import { buildTestPage, type TestPageFiles } from "./corpus-page.build.ts";

export type ReviewPageFiles = TestPageFiles;

export function buildReviewPage(theme: "dark" | "light" = "dark", format: "esm" | "iife" = "esm"): Promise<ReviewPageFiles> {
  return buildTestPage("review", `<div id="list" style="height:100vh"></div>`, theme, format);
}

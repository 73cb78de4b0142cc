/**
 * Text helpers for what travels to the agent and back to the server: base64 for file bodies
 * and middle-cut truncation for command output, which keeps the start (what ran) and the end
 * (how it ended) of a long log.
 */
import type { LocalJobResult } from "@quorix/protocol";
import { t } from "../i18n/index.ts";
import { pluralForm } from "../format.ts";

/** Bytes per `String.fromCharCode` call; larger spreads overflow the call stack. */
const BASE64_SLICE = 32768;

/** Standard base64 of the text's UTF-8 bytes. */
export function textToBase64(text: string): string {
  const bytes = new TextEncoder().encode(text);
  let binary = "";
  for (let i = 0; i < bytes.length; i += BASE64_SLICE) {
    binary += String.fromCharCode(...bytes.subarray(i, i + BASE64_SLICE));
  }
  return btoa(binary);
}

/** Standard base64 of a file's bytes, read through a data URL. */
export function fileToBase64(file: Blob): Promise<string> {
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => {
      const url = String(reader.result ?? "");
      resolve(url.slice(url.indexOf(",") + 1));
    };
    reader.onerror = () => reject(reader.error ?? new Error("file could not be read"));
    reader.readAsDataURL(file);
  });
}

/** Room the skipped-characters marker takes inside `max`. */
const MARKER_ALLOWANCE = 60;

/**
 * A text of at most about `max` UTF-16 units: the first 60 % and the end, with a marker in the
 * interface language naming how many characters were skipped between them. The count is written
 * without digit grouping so the marker stays one plain token for whoever reads the output.
 */
export function truncateMiddle<T extends string | null | undefined>(text: T, max: number): T {
  if (text === null || text === undefined || text.length <= max) return text;
  const head = Math.floor(0.6 * max);
  const tail = Math.max(0, max - head - MARKER_ALLOWANCE);
  const skipped = text.length - head - tail;
  const marker = t("jobsSkipped", { n: skipped + " " + pluralForm(skipped, t("jobsCharsWord")) });
  return (text.slice(0, head) + "\n…[" + marker + "]…\n" + text.slice(text.length - tail)) as T;
}

/** The result with its long texts cut down; fields that were absent stay absent. */
export function truncateJobResult(result: LocalJobResult, outMax: number, errMax: number): LocalJobResult {
  const cut: LocalJobResult = { ...result };
  if (result.stdout !== undefined) cut.stdout = truncateMiddle(result.stdout, outMax);
  if (result.stderr !== undefined) cut.stderr = truncateMiddle(result.stderr, errMax);
  if (result.error !== undefined) cut.error = truncateMiddle(result.error, 1500);
  return cut;
}

/**
 * How an integration's JSON value becomes the editing area's text and back. The text is the
 * value indented by two spaces; saving refuses text that is not JSON before anything is sent.
 */
import type { IntegrationKind } from "@quorix/protocol";
import type { DictKey } from "../../../../lib/i18n/index.ts";

/** The tabs in order, with their labels. */
export const INTEGRATION_TABS: readonly (readonly [IntegrationKind, DictKey])[] = [
  ["skills", "integrationsSkills"],
  ["mcp", "integrationsMcp"],
  ["rpc", "integrationsRpc"],
];

/** The area's text for a value; a missing value shows as an empty object. */
export function integrationText(value: unknown): string {
  return JSON.stringify(value === undefined || value === null ? {} : value, null, 2);
}

/** The area's text read back as JSON, or `{ ok: false }` when it is not JSON. */
export function parseIntegrationText(text: string): { ok: true; value: unknown } | { ok: false } {
  try {
    return { ok: true, value: JSON.parse(text) as unknown };
  } catch {
    return { ok: false };
  }
}

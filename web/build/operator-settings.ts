/**
 * The operator's details a deployer publishes on the requisites and legal pages. They are read
 * at build time from the JSON file named by `QUORIX_OPERATOR_FILE`; without it the pages show the
 * example details of `app/legal/operator.ts`, which say that they are examples.
 */
import { readFileSync } from "node:fs";

/** The fields a settings file may set; anything else in it is refused, so a typo is not silently lost. */
export const OPERATOR_FIELDS = [
  "nameRu",
  "nameEn",
  "site",
  "siteUrl",
  "email",
  "inn",
  "ogrn",
  "account",
  "bank",
  "bik",
  "corrAccount",
  "addressRu",
] as const;

export type OperatorSettings = Partial<Record<(typeof OPERATOR_FIELDS)[number], string>>;

/** The deployer's details from `file`, or null when no file is named. Throws with the reason on a bad file. */
export function readOperatorSettings(file: string | undefined): OperatorSettings | null {
  if (!file) return null;
  let parsed: unknown;
  try {
    parsed = JSON.parse(readFileSync(file, "utf8"));
  } catch (error) {
    throw new Error(`QUORIX_OPERATOR_FILE ${file}: ${(error as Error).message}`);
  }
  if (!parsed || typeof parsed !== "object" || Array.isArray(parsed)) throw new Error(`QUORIX_OPERATOR_FILE ${file}: not a JSON object`);
  const settings: OperatorSettings = {};
  for (const [key, value] of Object.entries(parsed)) {
    if (!(OPERATOR_FIELDS as readonly string[]).includes(key)) {
      throw new Error(`QUORIX_OPERATOR_FILE ${file}: unknown field "${key}" (known: ${OPERATOR_FIELDS.join(", ")})`);
    }
    if (typeof value !== "string") throw new Error(`QUORIX_OPERATOR_FILE ${file}: "${key}" must be text`);
    settings[key as keyof OperatorSettings] = value;
  }
  return settings;
}

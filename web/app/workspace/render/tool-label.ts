/**
 * The word beside a tool line's icon. Commands are named by their program, which stays as typed;
 * the two kinds that are no program (a file write and a plan) are said in the interface language.
 */
import { t, type DictKey } from "../../../lib/i18n/index.ts";

const WORDS: Readonly<Record<string, DictKey>> = {
  write: "renderToolWrite",
  plan: "renderToolPlan",
};

export function toolLabel(label: string): string {
  return Object.hasOwn(WORDS, label) ? t(WORDS[label]!) : label;
}

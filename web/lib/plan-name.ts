/**
 * A plan's name in the interface language from its code, for places that know only the code
 * (the header's plan chip, the limits dialog). A code this build does not know is shown as it
 * came, since a newer service may offer plans the interface has no words for yet.
 */
import { t, type DictKey } from "./i18n/index.ts";

const PLAN_NAMES: Readonly<Record<string, DictKey>> = {
  free: "planNameFree",
  start: "planNameStart",
  basic: "planNameBasic",
  pro: "planNamePro",
  business: "planNameBusiness",
};

export function planNameOf(code: string | null | undefined): string {
  const wanted = (code ?? "").toLowerCase();
  return Object.hasOwn(PLAN_NAMES, wanted) ? t(PLAN_NAMES[wanted]!) : (code ?? "");
}

/** The dictionary text a person reads for a failed apply or undo. */
import { t } from "../../../lib/i18n/index.ts";
import type { ApplyFailure } from "./apply-change.ts";

export function applyErrorText(failure: ApplyFailure): string {
  switch (failure.code) {
    case "binary":
      return t("applyErrorBinary");
    case "too_large":
      return t("applyErrorTooLarge");
    case "changed":
      return t("applyErrorChanged");
    case "deleted":
      return t("applyErrorDeleted");
    case "unavailable":
      return t("applyErrorUnavailable");
    case "no_project":
      return t("applyErrorNoProject");
    case "failed":
      return t("applyErrorFailed", { why: failure.detail });
  }
}

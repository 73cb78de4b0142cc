/** The model's reasoning before its answer, collapsed so that the answer stays in view. */
import { Brain } from "lucide-preact";
import { t } from "../../../lib/i18n/index.ts";
import { formatCount } from "../../../lib/format.ts";

export function ReasoningBlock({ text, tokens }: { text: string; tokens?: number }) {
  return (
    <details class="rd-card rd-reasoning">
      <summary>
        <Brain size={14} aria-hidden="true" />
        <span>
          {t("reasoningTitle")}
          {tokens ? " \u00B7 " + formatCount(tokens, t("renderReasoningTokens")) : ""}
        </span>
        <span class="rd-chevron" aria-hidden="true">
          {"\u203A"}
        </span>
      </summary>
      <div class="rd-reasoning-text">{text}</div>
    </details>
  );
}

/** Who answered and what it cost, under an assistant reply. */
import type { ReplyMeta } from "../chat/types.ts";
import { t } from "../../../lib/i18n/index.ts";
import { formatCostMinor, formatTokenCount } from "../../../lib/format.ts";

export function MetaLine({ meta }: { meta: ReplyMeta }) {
  const name = meta.name || meta.model;
  if (!name) return null;
  const fallback = meta.fallback_name || meta.fallback_model;
  return (
    <div class="rd-meta">
      <span style={{ color: "var(--accent-cyan)" }}>{"\u25C6"}</span>
      <span class="rd-meta-name" title={meta.model}>
        {name}
      </span>
      {!!meta.tokens && (
        <span>
          {" \u00B7 "}
          {formatTokenCount(meta.tokens)} {t("msgTokensUnit")}
        </span>
      )}
      {!!meta.cost_minor && <span title={t("msgCostTitle")}>{" \u00B7 " + formatCostMinor(meta.cost_minor)}</span>}
      {fallback && (
        <span class="rd-warn" title={t("msgFallbackUsed")}>
          {"\u21A9 "}
          {fallback}
        </span>
      )}
    </div>
  );
}

/** One file an approval would write: its path, added and removed counts, and the coloured lines. */
import type { PatchEntry } from "../chat/types.ts";
import { t } from "../../../lib/i18n/index.ts";
import { patchLines } from "./patch-lines.ts";

export function PatchView({ entry }: { entry: PatchEntry }) {
  const lines = patchLines(entry);
  return (
    <details class="rd-card rd-patch" open={lines.openAtFirst}>
      <summary>
        <span class="rd-patch-path">
          {"\u270E "}
          {entry.path}
        </span>
        <span class="rd-add-ink">+{lines.added}</span>
        {lines.removed > 0 && (
          <span class="rd-del-ink">
            {"\u2212"}
            {lines.removed}
          </span>
        )}
        {!lines.isDiff && <span class="rd-muted">{t("patchNewContent")}</span>}
        <span class="rd-chevron" aria-hidden="true">
          {"\u203A"}
        </span>
      </summary>
      <pre class="rd-patch-body">
        {lines.shown.map((line, index) => (
          <div key={index} class={`rd-patch-line rd-patch-${line.kind}`}>
            {line.text || "\u00A0"}
          </div>
        ))}
        {lines.hidden > 0 && (
          <div class="rd-patch-line rd-patch-meta">
            {"\u2026 "}
            {t("patchMoreLines", { n: lines.hidden })}
          </div>
        )}
      </pre>
    </details>
  );
}

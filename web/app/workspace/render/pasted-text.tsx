/** A user message: typed text with long pieces collapsed, and pasted blocks as closed boxes. */
import { useState } from "preact/hooks";
import { ClipboardPaste } from "lucide-preact";
import { t } from "../../../lib/i18n/index.ts";
import { formatCount, formatSize } from "../../../lib/format.ts";
import { collapsedPiece, isLongPiece, lineCount, splitPasted } from "./pasted-pieces.ts";

export function PastedText({ content }: { content: string }) {
  const [expanded, setExpanded] = useState(false);
  const pieces = splitPasted(content);
  const anyLong = pieces.some((piece) => piece.kind === "text" && isLongPiece(piece.text));
  return (
    <div class="rd-pasted-view">
      {pieces.map((piece, index) =>
        piece.kind === "pasted" ? (
          <details key={index} class="rd-pasted">
            <summary>
              <ClipboardPaste size={13} aria-hidden="true" style={{ color: "var(--accent-cyan)" }} />
              <span>
                {t("ocPasted")} {"\u00B7"} {formatCount(lineCount(piece.text), t("ocLines"))} {"\u00B7"} {formatSize(piece.text.length)}
              </span>
              <span class="rd-chevron" aria-hidden="true">
                {"\u203A"}
              </span>
            </summary>
            <pre class="rd-pasted-body">{piece.text}</pre>
          </details>
        ) : (
          <div key={index} class="rd-text-piece">
            {!expanded && isLongPiece(piece.text) ? collapsedPiece(piece.text) : piece.text}
          </div>
        ),
      )}
      {anyLong && (
        <button type="button" class="rd-link-btn" onClick={() => setExpanded(!expanded)}>
          {expanded ? t("ocCollapse") : t("ocShowAll")}
        </button>
      )}
    </div>
  );
}

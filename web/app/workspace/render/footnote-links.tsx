/**
 * Footnote references and their way back. They scroll within the message instead of following
 * "#" addresses: ids taken from model text could clash with the page's own elements, and a
 * changed address would be a navigation.
 */
import { t } from "../../../lib/i18n/index.ts";

function scrollWithin(from: EventTarget | null, selector: string) {
  const root = (from as HTMLElement | null)?.closest(".md");
  const target = root?.querySelector(selector);
  target?.scrollIntoView({ block: "nearest" });
}

function label(id: number, subId: number) {
  return String(id + 1) + (subId > 0 ? ":" + subId : "");
}

export function FootnoteRef({ id, subId }: { id: number; subId: number }) {
  return (
    <sup class="md-fn-ref" data-fnref={label(id, subId)}>
      <button type="button" onClick={(event) => scrollWithin(event.currentTarget, `li[data-fn="${id}"]`)}>
        [{label(id, subId)}]
      </button>
    </sup>
  );
}

export function FootnoteBack({ id, subId }: { id: number; subId: number }) {
  return (
    <button
      type="button"
      class="md-fn-back"
      aria-label={t("renderFootnoteBack") + " " + label(id, subId)}
      title={t("renderFootnoteBack")}
      onClick={(event) => scrollWithin(event.currentTarget, `[data-fnref="${label(id, subId)}"]`)}
    >
      {"\u21A9"}
    </button>
  );
}

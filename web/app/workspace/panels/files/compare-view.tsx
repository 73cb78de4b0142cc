/**
 * A conflicted save's comparison over the editor area: the file on disk on the left, the unsaved
 * text on the right, and the two ways out (write mine over the disk, or take the disk version),
 * or back to the editor with nothing changed.
 */
import { useEffect, useRef } from "preact/hooks";
import { fill, t } from "../../../../lib/i18n/index.ts";
import type { Comparison, FilesStore } from "./files-store.ts";

export function CompareView(props: { store: FilesStore; comparison: Comparison; dark: boolean }) {
  const { store, comparison } = props;
  const host = useRef<HTMLDivElement>(null);

  useEffect(() => {
    let remove: (() => void) | null = null;
    let live = true;
    void import("./compare-diff.ts").then(
      (module) => {
        if (live && host.current) remove = module.mountComparison(host.current, comparison.disk, comparison.mine, props.dark);
      },
      (error: unknown) => console.warn("[quorix] comparison failed to load:", error),
    );
    return () => {
      live = false;
      remove?.();
    };
  }, [comparison, props.dark]);

  const keepMine = async () => {
    store.closeComparison();
    await store.save(comparison.tabId, true);
  };

  return (
    <div class="fe-compare" role="region" aria-label={fill(t("filesCompareTitle"), { name: comparison.path })}>
      <div class="fe-compare-head">
        <span class="fe-compare-title">{fill(t("filesCompareTitle"), { name: comparison.path })}</span>
        <button type="button" class="btn" onClick={() => store.closeComparison()}>
          {t("filesBack")}
        </button>
        <button type="button" class="btn" data-answer="reload" onClick={() => void store.reload(comparison.tabId)}>
          {t("filesTakeDisk")}
        </button>
        <button type="button" class="btn btn-danger" data-answer="overwrite" onClick={() => void keepMine()}>
          {t("filesKeepMine")}
        </button>
      </div>
      <div class="fe-compare-labels" aria-hidden="true">
        <span>{t("filesCompareDisk")}</span>
        <span>{t("filesCompareMine")}</span>
      </div>
      <div class="fe-compare-body" ref={host} />
    </div>
  );
}

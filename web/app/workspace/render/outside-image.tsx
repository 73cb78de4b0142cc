/**
 * An image from model output. Loading it would tell its server that this chat was read (and the
 * address itself can carry chat data out), so the address is shown first and the picture loads
 * only when the user asks. Addresses other than web addresses are never loaded.
 */
import { useState } from "preact/hooks";
import { Image } from "lucide-preact";
import { t } from "../../../lib/i18n/index.ts";
import { safeImageSrc } from "./safe-link.ts";

export function OutsideImage({ src, alt }: { src: string; alt: string }) {
  const [shown, setShown] = useState(false);
  const safe = safeImageSrc(src);
  if (!safe) {
    return (
      <span class="rd-image rd-image-refused" title={t("renderImageRefused")}>
        <Image size={14} aria-hidden="true" />
        {alt && <span>{alt}</span>}
        <span class="rd-image-address">{src}</span>
      </span>
    );
  }
  if (shown) return <img class="rd-image-loaded" src={safe} alt={alt} referrerpolicy="no-referrer" />;
  return (
    <button type="button" class="rd-image" title={t("renderImageHint")} onClick={() => setShown(true)}>
      <Image size={14} aria-hidden="true" />
      <span>{alt || t("renderImageLoad")}</span>
      <span class="rd-image-address">{safe}</span>
    </button>
  );
}

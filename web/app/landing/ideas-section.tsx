import { useRef, useState } from "preact/hooks";
import { X } from "lucide-preact";
import { locale, t, type DictKey } from "../../lib/i18n/index.ts";
import { BodyPortal } from "../../components/dialog-frame.tsx";
import { useDialogLayer } from "../../components/dialog-layer.ts";

const IDEAS: readonly { file: string; title: DictKey; text: DictKey }[] = [
  { file: "10-ideas-quorix.png", title: "ideas1Title", text: "ideas1Desc" },
  { file: "5-startup-ideas.png", title: "ideas2Title", text: "ideas2Desc" },
  { file: "5-creative-business.png", title: "ideas3Title", text: "ideas3Desc" },
];

/** The picture in the page's language: the Russian set lives in its own folder. */
export function ideaPicture(file: string): string {
  return (locale.value === "en" ? "/images/ideas/" : "/images/ideas/ru/") + file;
}

/** The picture full-screen over a blurred page; ×, Escape or a click beside it closes. */
function IdeaViewer(props: { src: string; alt: string; onClose: () => void }) {
  const card = useRef<HTMLDivElement>(null);
  useDialogLayer({ card: () => card.current, onEscape: props.onClose });
  return (
    <BodyPortal>
    <div
      ref={card}
      tabIndex={-1}
      class="idea-viewer"
      role="dialog"
      aria-modal="true"
      aria-label={props.alt}
      onClick={(event) => {
        if (event.target === event.currentTarget) props.onClose();
      }}
    >
      <button type="button" class="idea-viewer-x" aria-label={t("ideaClose")} title={t("ideaClose")} onClick={props.onClose}>
        <X size={30} aria-hidden="true" />
      </button>
      <img src={props.src} alt={props.alt} />
    </div>
    </BodyPortal>
  );
}

export function IdeasSection() {
  const [open, setOpen] = useState<(typeof IDEAS)[number] | null>(null);
  return (
    <section class="ideas reveal" id="ideas">
      <h2>{t("ideasTitle")}</h2>
      <p class="section-sub">{t("ideasSub")}</p>
      <div class="idea-grid">
        {IDEAS.map((idea) => (
          <div class="idea-card" key={idea.file} onClick={() => setOpen(idea)}>
            <div class="idea-frame">
              <img src={ideaPicture(idea.file)} alt={t(idea.title)} width={800} height={1000} loading="lazy" decoding="async" />
            </div>
            <h3>{t(idea.title)}</h3>
            <p>{t(idea.text)}</p>
            <button
              type="button"
              class="btn btn-block"
              onClick={(event) => {
                event.stopPropagation();
                setOpen(idea);
              }}
            >
              {t("ideasView")}
            </button>
          </div>
        ))}
      </div>
      {open ? <IdeaViewer src={ideaPicture(open.file)} alt={t(open.title)} onClose={() => setOpen(null)} /> : null}
    </section>
  );
}

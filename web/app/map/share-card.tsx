import { render } from "preact";
import { Sprout } from "lucide-preact";
import type { ArchitectureSnapshot } from "@quorix/protocol";
import { SERVICE_ORIGIN } from "../../lib/api.ts";
import { t } from "../../lib/i18n/index.ts";
import { MAP_COLORS } from "./colors.ts";
import { downloadBlob, loadImage } from "./download.ts";
import { MapLogo } from "./map-logo.tsx";
import { branchLine, countsLine, dayMonth, growthStats, safeFileName } from "./map-text.ts";
import { serializeDrawing } from "./serialize.ts";

export const CARD_WIDTH = 1200;
export const CARD_HEIGHT = 630;

interface CardProps {
  snapshot: ArchitectureSnapshot;
  projectName: string;
  done: number;
  drawing: string;
}

const FONT = "'Segoe UI', system-ui, -apple-system, Roboto, Arial, sans-serif";
const ONE_LINE = { whiteSpace: "nowrap", overflow: "hidden", textOverflow: "ellipsis" } as const;

function LegendDot(props: { color: string; ring?: boolean; label: string }) {
  const dot = props.ring
    ? { width: "11px", height: "11px", borderRadius: "50%", boxSizing: "border-box", border: `2px solid ${MAP_COLORS.planned}` }
    : { width: "11px", height: "11px", borderRadius: "50%", background: props.color };
  return (
    <span style={{ display: "inline-flex", alignItems: "center", gap: "8px", marginRight: "20px" }}>
      <span style={dot} />
      {props.label}
    </span>
  );
}

/** The 1200 × 630 card: the tree on the left, the project's figures on the right. */
function ShareCard(props: CardProps) {
  const { snapshot } = props;
  const seedTitle = snapshot.meta?.seed_title?.trim() ?? "";
  return (
    <div
      style={{
        width: `${CARD_WIDTH}px`, height: `${CARD_HEIGHT}px`, boxSizing: "border-box", padding: "40px 52px 28px",
        background: "linear-gradient(135deg,#0B0E16 0%,#111A2C 55%,#15283E 100%)", fontFamily: FONT, color: MAP_COLORS.title,
        display: "flex", flexDirection: "column",
      }}
    >
      <div style={{ display: "flex", alignItems: "center", gap: "12px" }}>
        <MapLogo size={26} ring={11.5} stroke={3} dot={5} />
        <span style={{ fontSize: "15px", fontWeight: 600, letterSpacing: "4px", color: MAP_COLORS.flash }}>QUORIX TREE</span>
        <span style={{ marginLeft: "auto", fontSize: "16px", color: MAP_COLORS.muted }}>{dayMonth(new Date())}</span>
      </div>
      <div style={{ flex: 1, display: "flex", gap: "40px", minHeight: 0, alignItems: "center" }}>
        <div style={{ width: "600px", height: "100%", flexShrink: 0, display: "flex", alignItems: "center", justifyContent: "center" }}>
          <img src={props.drawing} alt="" style={{ maxWidth: "100%", maxHeight: "100%", objectFit: "contain" }} />
        </div>
        <div style={{ flex: 1, minWidth: 0, display: "flex", flexDirection: "column", gap: "14px" }}>
          <div style={{ fontSize: "44px", fontWeight: 700, ...ONE_LINE }}>{props.projectName}</div>
          <div style={{ fontSize: "20px", color: MAP_COLORS.soft, display: "flex", alignItems: "center", gap: "8px" }}>
            <Sprout size={20} color={MAP_COLORS.done} />
            {growthStats(snapshot, props.done, t)}
          </div>
          <div style={{ fontSize: "18px", color: MAP_COLORS.secondary }}>{countsLine(snapshot, t)}</div>
          <div style={{ fontSize: "15px", color: MAP_COLORS.secondary, display: "flex", flexWrap: "wrap" }}>
            <LegendDot color={MAP_COLORS.done} label={t("treeLegendDone")} />
            <LegendDot color={MAP_COLORS.progress} label={t("treeLegendProgress")} />
            <LegendDot color={MAP_COLORS.planned} ring label={t("treeLegendPlanned")} />
          </div>
          <div style={{ fontSize: "16px", fontFamily: "'JetBrains Mono', ui-monospace, monospace", color: MAP_COLORS.muted }}>{branchLine(snapshot, t)}</div>
          {seedTitle !== "" && (
            <div style={{ fontSize: "16px", color: MAP_COLORS.secondary, display: "flex", alignItems: "center", gap: "8px", minWidth: 0 }}>
              <Sprout size={16} color={MAP_COLORS.done} style={{ flexShrink: 0 }} />
              <span style={ONE_LINE}>{t("treeSeedFrom") + " «" + seedTitle + "»"}</span>
            </div>
          )}
        </div>
      </div>
      <div style={{ borderTop: "1px solid rgba(255,255,255,0.09)", paddingTop: "14px", display: "flex", alignItems: "center", gap: "10px", fontSize: "16px", color: MAP_COLORS.muted }}>
        <span style={{ width: "10px", height: "10px", borderRadius: "50%", background: MAP_COLORS.flash }} />
        {SERVICE_ORIGIN.replace(/^[a-z][a-z0-9+.-]*:\/\//i, "")}
      </div>
    </div>
  );
}

/**
 * Renders the share card off screen and hands it to the share sheet, or saves it when the sheet
 * cannot take files or the person cancels. The picture renderer is loaded only now, on first use.
 */
export async function shareCard(svg: SVGSVGElement, props: Omit<CardProps, "drawing">): Promise<void> {
  const box = document.createElement("div");
  box.setAttribute("aria-hidden", "true");
  box.style.cssText = "position:fixed;left:-20000px;top:0;pointer-events:none;";
  document.body.append(box);
  try {
    const drawing = "data:image/svg+xml;charset=utf-8," + encodeURIComponent(serializeDrawing(svg));
    // The renderer copies the picture as it is; it must be decoded before the copy is taken.
    await loadImage(drawing);
    render(<ShareCard {...props} drawing={drawing} />, box);
    const { toBlob } = await import("html-to-image");
    const card = box.firstElementChild as HTMLElement | null;
    if (!card) return;
    const blob = await toBlob(card, { width: CARD_WIDTH, height: CARD_HEIGHT, pixelRatio: 1, backgroundColor: MAP_COLORS.background });
    if (!blob) return;
    const fileName = "quorix-tree-card-" + safeFileName(props.snapshot.project) + ".png";
    const file = new File([blob], fileName, { type: "image/png" });
    if (typeof navigator.canShare === "function" && navigator.canShare({ files: [file] })) {
      try {
        await navigator.share({ files: [file], title: "QUORIX Tree — " + props.projectName });
        return;
      } catch {
        // Cancelled or refused: the file is saved instead.
      }
    }
    downloadBlob(blob, fileName);
  } catch {
    // The card is a nicety; a failure leaves the page as it was.
  } finally {
    render(null, box);
    box.remove();
  }
}

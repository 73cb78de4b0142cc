import { useEffect, useRef, useState } from "preact/hooks";
import { Sprout } from "lucide-preact";
import type { Ref } from "preact";
import { t } from "../../lib/i18n/index.ts";
import { MAP_COLORS, statusLook } from "./colors.ts";
import type { MapLayout } from "./layout.ts";
import { placeTip, tipSize } from "./map-text.ts";
import { TreeDrawing, type TipTarget } from "./tree-drawing.tsx";

interface Tip {
  left: number;
  top: number;
  width: number;
  above: boolean;
  title: string;
  path: string;
  rows: { label: string; value: string }[];
  status: unknown;
  /** A click on it opens the file in the workspace's editor. */
  opens: boolean;
}

function tipOf(target: TipTarget, canOpen: (path: string) => boolean): Omit<Tip, "left" | "top" | "width" | "above"> {
  if (target.kind === "leaf") {
    const { leaf } = target;
    const rows = [{ label: t("treeTipSize"), value: tipSize(leaf.size) }];
    return { title: leaf.name, path: leaf.path, rows, status: leaf.status, opens: canOpen(leaf.path) };
  }
  const { branch } = target;
  return { title: branch.name, path: branch.path, rows: [{ label: t("treeTipFiles"), value: String(branch.files) }], status: branch.status, opens: false };
}

export interface MapAreaProps {
  layout: MapLayout;
  animate: boolean;
  flashing: ReadonlySet<string>;
  stats: string;
  svgRef: Ref<SVGSVGElement>;
  /** Changes with the project and the mode; the tooltip goes away then. */
  tipKey: string;
  /** Said over the drawing when it has nothing to show (a history without commits), else "". */
  emptyNote: string;
  /** Opens a leaf's file in the workspace's editor; only for the paths `canOpen` names. */
  onOpen?: (path: string) => void;
  canOpen?: (path: string) => boolean;
}

/** The drawing with its legend and the tooltip that follows the pointer over leaves and branches. */
export function MapArea(props: MapAreaProps) {
  const areaRef = useRef<HTMLDivElement>(null);
  const [tip, setTip] = useState<Tip | null>(null);
  useEffect(() => setTip(null), [props.tipKey]);

  const canOpen = (path: string) => props.onOpen !== undefined && (props.canOpen?.(path) ?? false);
  const onTip = (target: TipTarget, event: PointerEvent) => {
    // History leaves carry no tooltip.
    if (props.layout.mode !== "arch") return;
    const area = areaRef.current?.getBoundingClientRect();
    if (!area) return;
    const place = placeTip(event.clientX - area.left, event.clientY - area.top, area);
    setTip({ ...place, ...tipOf(target, canOpen) });
  };
  const look = tip ? statusLook(tip.status) : null;

  return (
    <div class="map-area" ref={areaRef}>
      <TreeDrawing
        layout={props.layout}
        animate={props.animate}
        flashing={props.flashing}
        label={t("mapDrawingLabel")}
        svgRef={props.svgRef}
        onTip={onTip}
        onTipEnd={() => setTip(null)}
        canOpen={canOpen}
        onOpen={props.onOpen ? (leaf) => props.onOpen!(leaf.path) : undefined}
      />
      {props.emptyNote && <p class="map-empty-note">{props.emptyNote}</p>}
      <div class="map-legend">
        <span class="map-legend-item"><i class="map-dot" style={{ background: MAP_COLORS.done }} />{t("treeLegendDone")}</span>
        <span class="map-legend-item"><i class="map-dot" style={{ background: MAP_COLORS.progress }} />{t("treeLegendProgress")}</span>
        <span class="map-legend-item"><i class="map-dot map-dot-ring" />{t("treeLegendPlanned")}</span>
        <span class="map-legend-stats"><Sprout size={13} aria-hidden="true" />{props.stats}</span>
      </div>
      {tip && look && (
        <div class={"map-tip" + (tip.above ? " map-tip-above" : "")} role="tooltip" style={{ left: `${tip.left}px`, top: `${tip.top}px`, width: `${tip.width}px` }}>
          <div class="map-tip-title">{tip.title}</div>
          <div class="map-tip-path">{tip.path}</div>
          {tip.rows.map((row) => (
            <div class="map-tip-row" key={row.label}>
              <span>{row.label}</span>
              <span>{row.value}</span>
            </div>
          ))}
          <div class="map-tip-row">
            <span class="map-tip-status"><i class="map-dot" style={{ background: look.color }} />{t(look.key)}</span>
          </div>
          {tip.opens && <div class="map-tip-hint">{t("mapTipOpen")}</div>}
        </div>
      )}
    </div>
  );
}

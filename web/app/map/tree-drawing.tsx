import type { Ref } from "preact";
import { num } from "./geometry.ts";
import { MAP_COLORS } from "./colors.ts";
import { LeafShape } from "./leaf-shape.tsx";
import { VIEW_HEIGHT, VIEW_WIDTH, type MapBranch, type MapLayout, type MapLeaf } from "./layout-types.ts";

/** What the pointer is over, for the page's tooltip. */
export type TipTarget = { kind: "leaf"; leaf: MapLeaf } | { kind: "branch"; branch: MapBranch };

export interface TreeDrawingProps {
  layout: MapLayout;
  /** Grow the tree: set while the growth animation of the current key runs. */
  animate: boolean;
  /** Paths whose leaves show the flash ring. */
  flashing: ReadonlySet<string>;
  label: string;
  svgRef?: Ref<SVGSVGElement>;
  onTip?: (target: TipTarget, event: PointerEvent) => void;
  onTipEnd?: () => void;
  /** Arch mode: called for a click on a leaf that `canOpen` names (a file of the project). */
  onOpen?: (leaf: MapLeaf) => void;
  canOpen?: (path: string) => boolean;
}

const FONT = "Manrope, 'Segoe UI', system-ui, sans-serif";
const MONO = "'JetBrains Mono', ui-monospace, monospace";
/** Scales from a corner of the element's own box rather than from the drawing's origin. */
const BOTTOM_CENTRE = "transform-box: fill-box; transform-origin: 50% 100%;";

const anim = (name: string, ms: number, easing: string, delay: number) => `animation: ${name} ${ms}ms ${easing} ${Math.round(delay)}ms both;`;
const POP = "cubic-bezier(0.2, 0.9, 0.3, 1.2)";

/** Attributes that draw a stroke on: its length counts as 1, so one dash covers it whole. */
function drawOn(animate: boolean, ms: number, delay: number) {
  if (!animate) return {};
  return { pathLength: 1, "stroke-dasharray": "1", style: anim("am-draw", ms, "ease-out", delay) };
}

function fade(animate: boolean, delay: number) {
  return animate ? { style: anim("am-fade", 400, "ease", delay) } : {};
}

function Leaf(props: { leaf: MapLeaf; animate: boolean; flashing: boolean; hit: boolean; onTip?: TreeDrawingProps["onTip"]; onTipEnd?: () => void; onOpen?: () => void }) {
  const { leaf, animate } = props;
  const centre = num(-leaf.length / 2);
  return (
    <g class="am-leaf" data-path={leaf.path} data-status={leaf.status} transform={`translate(${num(leaf.x)} ${num(leaf.y)}) rotate(${num(leaf.angle + 90)})`}>
      <g style={animate ? BOTTOM_CENTRE + anim("am-pop", 380, POP, leaf.delay) : undefined}>
        <LeafShape length={leaf.length} width={leaf.width} status={leaf.status} />
      </g>
      {props.hit && (
        <circle
          class={props.onOpen ? "am-hit am-hit-open" : "am-hit"}
          cx="0"
          cy={centre}
          r={num(Math.max(11, 0.62 * leaf.length))}
          fill="transparent"
          onClick={props.onOpen}
          onPointerMove={(event) => props.onTip?.({ kind: "leaf", leaf }, event)}
          onPointerLeave={() => props.onTipEnd?.()}
        />
      )}
      {props.flashing && (
        <circle
          class="am-ring"
          cx="0"
          cy={centre}
          r={num(Math.max(10, 0.8 * leaf.length))}
          fill="none"
          stroke={MAP_COLORS.flash}
          stroke-width="2.2"
          pointer-events="none"
        />
      )}
    </g>
  );
}

function ArchTree(props: TreeDrawingProps) {
  const { layout, animate } = props;
  return (
    <>
      <path
        class="am-trunk"
        d={layout.trunk}
        fill={MAP_COLORS.body}
        stroke={MAP_COLORS.edge}
        stroke-opacity="0.45"
        stroke-width="3"
        style={animate ? BOTTOM_CENTRE + anim("am-trunk", 800, "cubic-bezier(0.22, 0.9, 0.3, 1)", 0) : undefined}
      />
      {layout.branches.map((branch) => (
        <g class="am-branch" key={branch.path} data-path={branch.path}>
          <path
            class="am-hit"
            d={branch.d}
            fill="none"
            stroke="transparent"
            stroke-width="26"
            onPointerMove={(event) => props.onTip?.({ kind: "branch", branch }, event)}
            onPointerLeave={() => props.onTipEnd?.()}
          />
          <path d={branch.d} fill="none" stroke={MAP_COLORS.edge} stroke-opacity="0.4" stroke-width="9" stroke-linecap="round" pointer-events="none" {...drawOn(animate, 620, branch.delay)} />
          <path d={branch.d} fill="none" stroke={MAP_COLORS.body} stroke-width="7" stroke-linecap="round" pointer-events="none" {...drawOn(animate, 620, branch.delay)} />
          <text
            x={num(branch.labelX)}
            y={num(branch.labelY)}
            transform={`rotate(${num(branch.labelAngle)} ${num(branch.labelX)} ${num(branch.labelY)})`}
            text-anchor="middle"
            font-family={FONT}
            font-size="10"
            letter-spacing="1.2"
            fill={MAP_COLORS.muted}
            pointer-events="none"
            {...fade(animate, branch.delay + 260)}
          >
            {branch.label}
          </text>
        </g>
      ))}
      {layout.core && (
        <text
          x={num(layout.core.x)}
          y={num(layout.core.y)}
          transform={`rotate(-90 ${num(layout.core.x)} ${num(layout.core.y)})`}
          text-anchor="middle"
          font-family={FONT}
          font-size="12"
          font-weight="600"
          letter-spacing="3"
          fill="#FFFFFF"
          fill-opacity="0.9"
          pointer-events="none"
          {...fade(animate, 250)}
        >
          {layout.core.text}
        </text>
      )}
      {layout.leaves.map((leaf, index) => (
        <Leaf
          key={leaf.path + "#" + index}
          leaf={leaf}
          animate={animate}
          flashing={props.flashing.has(leaf.path)}
          hit
          onTip={props.onTip}
          onTipEnd={props.onTipEnd}
          onOpen={props.onOpen && props.canOpen?.(leaf.path) ? () => props.onOpen!(leaf) : undefined}
        />
      ))}
    </>
  );
}

function HistoryTree(props: TreeDrawingProps) {
  const { layout, animate } = props;
  return (
    <>
      <path d={layout.trunk} fill="none" stroke={MAP_COLORS.body} stroke-width="16" stroke-linejoin="round" stroke-linecap="round" {...drawOn(animate, 900, 0)} />
      <path d={layout.trunk} fill="none" stroke={MAP_COLORS.edge} stroke-opacity="0.45" stroke-width="2" stroke-linejoin="round" stroke-linecap="round" {...drawOn(animate, 900, 0)} />
      {layout.leaves.map((leaf, index) => {
        const side = leaf.side ?? 1;
        const x = num(leaf.x + side * (16 + leaf.length));
        const anchor = side > 0 ? "start" : "end";
        return (
          <g key={leaf.path + "#" + index}>
            <Leaf leaf={leaf} animate={animate} flashing={false} hit={false} />
            <g {...fade(animate, leaf.delay + 150)}>
              <text x={x} y={num(leaf.y)} text-anchor={anchor} font-family={FONT} font-size="12" fill={MAP_COLORS.line}>
                {leaf.label}
              </text>
              <text x={x} y={num(leaf.y + 15)} text-anchor={anchor} font-family={MONO} font-size="10.5" fill={MAP_COLORS.muted}>
                {leaf.sub}
              </text>
            </g>
          </g>
        );
      })}
    </>
  );
}

/** The tree in its 940 × 760 drawing space, fitted into whatever box holds it. */
export function TreeDrawing(props: TreeDrawingProps) {
  return (
    <svg
      ref={props.svgRef}
      class="am-drawing"
      viewBox={`0 0 ${VIEW_WIDTH} ${VIEW_HEIGHT}`}
      preserveAspectRatio="xMidYMid meet"
      role="img"
      aria-label={props.label}
      data-mode={props.layout.mode}
      data-animate={props.animate ? "1" : "0"}
    >
      <defs>
        <filter id="am-glow" x="-80%" y="-80%" width="260%" height="260%">
          <feGaussianBlur stdDeviation="4.5" result="blur" />
          <feMerge>
            <feMergeNode in="blur" />
            <feMergeNode in="SourceGraphic" />
          </feMerge>
        </filter>
      </defs>
      {props.layout.mode === "history" ? <HistoryTree {...props} /> : <ArchTree {...props} />}
    </svg>
  );
}

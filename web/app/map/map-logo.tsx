import { MAP_COLORS } from "./colors.ts";

/** The map's mark: an orange ring around a blue dot. */
export function MapLogo(props: { size: number; ring: number; stroke: number; dot: number }) {
  const c = props.size / 2;
  return (
    <svg width={props.size} height={props.size} viewBox={`0 0 ${props.size} ${props.size}`} aria-hidden="true" focusable="false">
      <circle cx={c} cy={c} r={props.ring} fill="none" stroke={MAP_COLORS.flash} stroke-width={props.stroke} />
      <circle cx={c} cy={c} r={props.dot} fill={MAP_COLORS.logoDot} />
    </svg>
  );
}

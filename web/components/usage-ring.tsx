/**
 * A ring that shows how much of a usage window is left. Also used by the workspace's limits dock.
 */
import { ringColour, ringValue } from "./usage-math.ts";

export interface UsageRingProps {
  percent: number;
  label: string;
  /** Outer size in pixels; 52 unless given. */
  size?: number;
}

export function UsageRing(props: UsageRingProps) {
  const size = props.size ?? 52;
  const value = ringValue(props.percent);
  const radius = (size - 8) / 2;
  const circumference = 2 * Math.PI * radius;
  const centre = size / 2;
  return (
    <div class="usage-ring" title={`${props.label}: ${value}%`} role="img" aria-label={`${props.label} ${value}%`}>
      <div class="usage-ring-dial" style={{ width: size + "px", height: size + "px" }}>
        <svg width={size} height={size} viewBox={`0 0 ${size} ${size}`} aria-hidden="true">
          <circle cx={centre} cy={centre} r={radius} fill="none" stroke="var(--line)" stroke-width="4" />
          <circle
            class="usage-ring-arc"
            cx={centre}
            cy={centre}
            r={radius}
            fill="none"
            stroke={`var(${ringColour(value)})`}
            stroke-width="4"
            stroke-linecap="round"
            stroke-dasharray={`${(circumference * value) / 100} ${circumference}`}
            // Start at the top and run clockwise.
            transform={`rotate(-90 ${centre} ${centre})`}
          />
        </svg>
        <span class="usage-ring-value" style={{ fontSize: 0.27 * size + "px" }}>
          {value + "%"}
        </span>
      </div>
      <span class="usage-ring-label">{props.label}</span>
    </div>
  );
}

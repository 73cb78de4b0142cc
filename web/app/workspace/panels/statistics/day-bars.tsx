/** One bar per day in a fixed-height strip, the first and the last date under it. */
import type { DayUsage } from "./token-stats.ts";
import { dayBarPercent, largestTokens } from "./token-stats.ts";
import { dayTooltip } from "./stats-format.ts";

export function DayBars(props: { days: readonly DayUsage[] }) {
  const { days } = props;
  const largest = largestTokens(days);
  return (
    <div class="stats-days">
      <div class="stats-strip">
        {days.map((day, index) => (
          <div
            key={index}
            class={"stats-day" + (day.tokens > 0 ? " stats-day-used" : "")}
            style={{ height: dayBarPercent(day.tokens, largest) + "%" }}
            title={dayTooltip(day)}
            aria-label={dayTooltip(day)}
            role="img"
          />
        ))}
      </div>
      {days.length > 0 && (
        <div class="stats-day-ends">
          <span>{days[0]!.date}</span>
          <span>{days[days.length - 1]!.date}</span>
        </div>
      )}
    </div>
  );
}

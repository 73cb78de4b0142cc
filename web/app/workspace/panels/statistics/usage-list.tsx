/** Tokens and spend by project or by model, each entry with a bar scaled to the list's largest. */
import { largestTokens, listBarPercent, type NamedUsage } from "./token-stats.ts";
import { statsMoney, statsNumber } from "./stats-format.ts";

export function UsageList(props: { title: string; items: readonly NamedUsage[] }) {
  const largest = largestTokens(props.items);
  return (
    <section class="stats-list">
      <h3 class="stats-label">{props.title}</h3>
      <ul>
        {props.items.map((item, index) => (
          <li key={index} class="stats-entry">
            <div class="stats-entry-line">
              <span class="stats-entry-name" title={item.name}>
                {item.name}
              </span>
              <span class="stats-entry-figures">
                {statsNumber(item.tokens)} · {statsMoney(item.cost_minor)}
              </span>
            </div>
            <div class="stats-track">
              <div class="stats-fill" style={{ width: listBarPercent(item.tokens, largest) + "%" }} />
            </div>
          </li>
        ))}
      </ul>
    </section>
  );
}

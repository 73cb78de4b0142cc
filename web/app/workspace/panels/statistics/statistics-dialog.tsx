/**
 * Token usage over the last 7, 30 or 90 days: four totals, a bar per day, and the spend by
 * project and by model. Each change of period asks the service again; an answer for a period
 * no longer chosen is dropped, so a slow earlier answer never replaces a later one.
 */
import { useEffect, useState } from "preact/hooks";
import { ChartColumn } from "lucide-preact";
import { t } from "../../../../lib/i18n/index.ts";
import { readableErrorText } from "../../../../lib/error-message.ts";
import { DialogFrame } from "../../../../components/dialog-frame.tsx";
import type { PanelProps } from "../../shell/panel-props.ts";
import { modelCatalogue } from "../../../../lib/model-catalogue.ts";
import { modelName } from "../../chat/reply-meta.ts";
import { DayBars } from "./day-bars.tsx";
import { UsageList } from "./usage-list.tsx";
import { statsMoney, statsNumber } from "./stats-format.ts";
import { DEFAULT_PERIOD, fetchTokenStats, PERIODS, type Period, type TokenStats } from "./token-stats.ts";
import "./statistics.css";

export type StatisticsDialogProps = Pick<PanelProps, "onClose">;

export function StatisticsDialog(props: StatisticsDialogProps) {
  const [period, setPeriod] = useState<Period>(DEFAULT_PERIOD);
  const [stats, setStats] = useState<TokenStats | null>(null);
  const [error, setError] = useState("");

  useEffect(() => {
    setStats(null);
    setError("");
    const request = new AbortController();
    // Models are listed by the names the catalogue gives them, never by their ids.
    Promise.all([fetchTokenStats(period, request.signal), modelCatalogue.get().catch(() => null)]).then(
      ([answer, models]) => !request.signal.aborted && setStats({ ...answer, by_model: answer.by_model.map((item) => ({ ...item, name: modelName(item.name, models) })) }),
      (failure: unknown) => !request.signal.aborted && setError(readableErrorText(failure)),
    );
    return () => request.abort();
  }, [period]);

  return (
    <DialogFrame
      class="stats-card"
      onClose={props.onClose}
      label={t("statsTitle")}
      title={
        <>
          <ChartColumn size={18} aria-hidden />
          {t("statsTitle")}
        </>
      }
    >
      <div class="stats-periods" role="group" aria-label={t("toolsStatsPeriod")}>
        {PERIODS.map((days) => (
          <button
            key={days}
            type="button"
            class={"btn stats-period" + (days === period ? " btn-primary" : "")}
            aria-pressed={days === period}
            onClick={() => setPeriod(days)}
          >
            {days} {t("statsDays")}
          </button>
        ))}
      </div>
      <StatsBody stats={stats} error={error} />
    </DialogFrame>
  );
}

function StatsBody(props: { stats: TokenStats | null; error: string }) {
  const { stats, error } = props;
  if (error)
    return (
      <p class="error-line stats-message" role="alert">
        {error}
      </p>
    );
  if (!stats)
    return (
      <p class="stats-message" role="status" aria-label={t("toolsStatsLoading")}>
        ...
      </p>
    );
  if (stats.totals.calls === 0) return <p class="ws-muted stats-message">{t("statsEmpty")}</p>;
  const tiles: [string, string][] = [
    [t("statsTokens"), statsNumber(stats.totals.tokens)],
    [t("statsCalls"), statsNumber(stats.totals.calls)],
    [t("statsDeep"), statsNumber(stats.totals.deep_tokens)],
    [t("statsSpend"), statsMoney(stats.totals.cost_minor)],
  ];
  return (
    <div class="stats-body">
      <dl class="stats-tiles">
        {tiles.map(([label, value]) => (
          <div key={label} class="stats-tile">
            <dt>{label}</dt>
            <dd>{value}</dd>
          </div>
        ))}
      </dl>
      <section>
        <h3 class="stats-label">{t("statsByDay")}</h3>
        <DayBars days={stats.by_day} />
      </section>
      <div class="stats-lists">
        <UsageList title={t("statsByProject")} items={stats.by_project} />
        <UsageList title={t("statsByModel")} items={stats.by_model} />
      </div>
    </div>
  );
}

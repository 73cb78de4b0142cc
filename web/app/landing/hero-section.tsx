import { getToken } from "../../lib/api.ts";
import { t, type DictKey } from "../../lib/i18n/index.ts";
import { pluralForm } from "../../lib/format.ts";
import { HeroConsole } from "./hero-console.tsx";

/** The hero's figures: a count with its word in the interface language, or a fixed technical pair. */
const STATS: readonly (readonly [number | string, DictKey | string])[] = [
  [101, "heroStatAgents"],
  [13, "heroStatCategories"],
  ["pty", "ubuntu"],
];

function statLabel(value: number | string, label: string): string {
  return typeof value === "number" ? pluralForm(value, t(label as DictKey)) : label;
}

export function HeroSection() {
  // A signed-in person is offered their workspace in words, not a trial they already have.
  const signedIn = getToken() !== "";
  return (
    <section class="hero" id="top">
      <div class="hero-copy">
        <span class="hero-chip">{t("tagline")}</span>
        <h1 class="hero-title">{t("hero")}</h1>
        <p class="hero-sub">{t("heroSub")}</p>
        <div class="hero-actions">
          <a class="btn btn-primary btn-big" href={signedIn ? "/workspace" : "/register"}>
            {(signedIn ? t("goWorkspace") : t("heroDemo")) + " →"}
          </a>
          <a class="btn btn-big" href="#ideas">
            {t("heroExamples")}
          </a>
        </div>
        <div class="hero-stats">
          {STATS.map(([value, label]) => (
            <span key={label}>
              <b>{value}</b>
              {" · " + statLabel(value, label)}
            </span>
          ))}
        </div>
      </div>
      <HeroConsole />
    </section>
  );
}

export function TreeSection() {
  return (
    <section class="tree" id="tree">
      <div class="tree-frame">
        {/* Often the largest thing in the first screen: fetched early so it paints with the text. */}
        <img src="/tree-hero.webp" width={1600} height={900} alt={t("treeHeroTitle")} fetchpriority="high" />
      </div>
      <h2>{t("treeHeroTitle")}</h2>
      <p class="section-sub">{t("treeHeroSub")}</p>
    </section>
  );
}

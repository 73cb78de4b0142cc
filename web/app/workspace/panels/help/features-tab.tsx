/** The help panel's features tab: one folding section per category, at most one open at a time. */
import { ChevronDown, ChevronRight } from "lucide-preact";
import { t } from "../../../../lib/i18n/index.ts";
import { FEATURES, groupFeatures } from "./features.ts";
import { openSection } from "./help-state.ts";
import { TextWithSymbols } from "./inline-symbols.tsx";

const GROUPS = groupFeatures(FEATURES);

export function FeaturesTab() {
  const open = openSection.value;
  return (
    <div class="help-sections">
      {GROUPS.map((group) => {
        const isOpen = open === group.category;
        const Chevron = isOpen ? ChevronDown : ChevronRight;
        return (
          <section key={group.category} class="help-section">
            <button
              type="button"
              class="help-section-head"
              aria-expanded={isOpen}
              onClick={() => (openSection.value = isOpen ? null : group.category)}
            >
              <Chevron size={16} aria-hidden />
              <span class="help-section-name">{t(group.category)}</span>
              <span class="help-count">{group.features.length}</span>
            </button>
            {isOpen && (
              <ul class="help-features">
                {group.features.map((feature) => (
                  <li key={feature.feature} class="help-feature">
                    <div class="help-feature-head">
                      <strong>{t(feature.feature)}</strong>
                      <span class="help-version">v{feature.version}</span>
                    </div>
                    <p class="help-feature-desc">
                      <TextWithSymbols text={t(feature.description)} />
                    </p>
                  </li>
                ))}
              </ul>
            )}
          </section>
        );
      })}
    </div>
  );
}

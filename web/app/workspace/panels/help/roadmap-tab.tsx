/** The help panel's "coming soon" tab: the service's roadmap by category, each item with its status. */
import { t } from "../../../../lib/i18n/index.ts";
import { roadmap } from "./help-state.ts";
import { categoryLabel, statusLook } from "./roadmap.ts";

export function RoadmapTab() {
  const categories = roadmap.value;
  if (categories.length === 0) return <p class="ws-muted help-empty">{t("helpRoadmapEmpty")}</p>;
  return (
    <div class="help-roadmap">
      {categories.map((category) => (
        <section key={category.key}>
          <h3 class="help-roadmap-label">{categoryLabel(category.key)}</h3>
          <ul class="help-roadmap-items">
            {category.items.map((item, index) => {
              const status = statusLook(item.status);
              return (
                <li key={index} class="help-roadmap-item">
                  <div class="help-roadmap-text">
                    <span class="help-roadmap-name" title={item.name}>
                      {item.name}
                    </span>
                    <span class="help-roadmap-desc" title={item.desc}>
                      {item.desc}
                    </span>
                  </div>
                  {status.label !== "" && <span class={"help-status help-status-" + status.tone}>{status.label}</span>}
                </li>
              );
            })}
          </ul>
        </section>
      ))}
    </div>
  );
}

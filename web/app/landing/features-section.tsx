import type { JSX } from "preact";
import { t, type DictKey } from "../../lib/i18n/index.ts";

/** Small line icons, drawn on a 24-unit grid in the current text colour. */
const ICONS: Record<string, JSX.Element> = {
  agents: (
    <>
      <circle cx="8" cy="8" r="3" />
      <circle cx="16" cy="8" r="3" />
      <path d="M2 20c0-3 3-5 6-5s6 2 6 5M12 17c1-1.3 2.4-2 4-2 3 0 6 2 6 5" />
    </>
  ),
  terminal: (
    <>
      <rect x="2" y="4" width="20" height="16" rx="3" />
      <path d="M6 9l3 3-3 3M12 15h6" />
    </>
  ),
  shield: <path d="M12 2l8 3v6c0 5-3.5 9-8 11-4.5-2-8-6-8-11V5z M8.5 12l2.5 2.5 4.5-5" />,
  clock: (
    <>
      <circle cx="12" cy="12" r="9" />
      <path d="M12 7v5l3 3" />
    </>
  ),
  globe: (
    <>
      <circle cx="12" cy="12" r="9" />
      <path d="M3 12h18M12 3c3 3.5 3 14.5 0 18M12 3c-3 3.5-3 14.5 0 18" />
    </>
  ),
  palette: (
    <>
      <path d="M12 3a9 9 0 100 18c1.5 0 2-1 2-2s-1-1.5-1-2.5 1-1.5 2-1.5h2a4 4 0 004-4c0-4.5-4-8-9-8z" />
      <circle cx="7.5" cy="11" r="1.2" />
      <circle cx="10.5" cy="7" r="1.2" />
      <circle cx="15.5" cy="7.5" r="1.2" />
    </>
  ),
};

const FEATURES: readonly { icon: string; title: DictKey; text: DictKey; fill: number }[] = [
  { icon: "agents", title: "f1", text: "f1d", fill: 86 },
  { icon: "terminal", title: "f2", text: "f2d", fill: 92 },
  { icon: "shield", title: "f3", text: "f3d", fill: 78 },
  { icon: "clock", title: "f4", text: "f4d", fill: 70 },
  { icon: "globe", title: "f5", text: "f5d", fill: 64 },
  { icon: "palette", title: "f6", text: "f6d", fill: 58 },
];

export function FeaturesSection() {
  return (
    <section class="features reveal" id="features">
      <h2>{t("features")}</h2>
      <div class="feature-grid">
        {FEATURES.map((f) => (
          <div class="feature-card" key={f.title}>
            <svg class="feature-icon" viewBox="0 0 24 24" width="28" height="28" aria-hidden="true">
              {ICONS[f.icon]}
            </svg>
            <h3>{t(f.title)}</h3>
            <p>{t(f.text)}</p>
            <div class="feature-bar">
              <div style={{ width: f.fill + "%" }} />
            </div>
          </div>
        ))}
      </div>
    </section>
  );
}

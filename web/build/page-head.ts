/**
 * The head that every page shares: metadata, Open Graph, Twitter card and structured data. Kept in
 * one place so that the thirteen route documents cannot drift apart.
 */
import type { RouteDef } from "./routes.ts";

export const SITE_TITLE = "QUORIX — AI Engineering Workspace";
export const SITE_DESCRIPTION =
  "Профессиональная разработка приложений и сайтов с поддержкой более 100 вспомогательных агентов.";

function escapeAttr(value: string): string {
  return value.replace(/&/g, "&amp;").replace(/"/g, "&quot;").replace(/</g, "&lt;");
}

/**
 * The head of one page. `inlineScripts` run first, before any style sheet or module loads (the
 * desktop landing redirect and the style-sheet repair), in the order given.
 */
export function pageHead(route: RouteDef, serviceOrigin: string, inlineScripts: readonly string[] = []): string {
  const title = route.title ?? SITE_TITLE;
  const structured = {
    "@context": "https://schema.org",
    "@type": "SoftwareApplication",
    name: "QUORIX",
    url: serviceOrigin,
    applicationCategory: "DeveloperApplication",
    operatingSystem: "Web, Windows, macOS, Linux, Android, iOS",
    offers: { "@type": "Offer", price: "0", priceCurrency: "RUB" },
    description: "QUORIX — облачная среда разработки, где команда ИИ-агентов пишет, проверяет и запускает код вашего проекта.",
  };
  const meta: [string, string, string][] = [
    ["name", "description", SITE_DESCRIPTION],
    ["name", "viewport", "width=device-width, initial-scale=1, viewport-fit=cover"],
    ["name", "theme-color", "#060a12"],
    ["name", "mobile-web-app-capable", "yes"],
    ["name", "apple-mobile-web-app-title", "QUORIX"],
    ["name", "apple-mobile-web-app-status-bar-style", "black-translucent"],
    ["property", "og:title", title],
    ["property", "og:description", SITE_DESCRIPTION],
    ["property", "og:url", serviceOrigin + "/"],
    ["property", "og:site_name", "QUORIX"],
    ["property", "og:locale", "ru_RU"],
    ["property", "og:type", "website"],
    ["name", "twitter:card", "summary"],
    ["name", "twitter:title", title],
    ["name", "twitter:description", SITE_DESCRIPTION],
  ];
  if (route.noindex) meta.push(["name", "robots", "noindex"]);
  return [
    `<meta charset="utf-8">`,
    ...inlineScripts.map((code) => `<script>${code}</script>`),
    `<title>${escapeAttr(title)}</title>`,
    ...meta.map(([attr, key, value]) => `<meta ${attr}="${key}" content="${escapeAttr(value)}">`),
    `<link rel="manifest" href="/manifest.webmanifest">`,
    `<link rel="icon" href="/favicon.svg" type="image/svg+xml">`,
    `<link rel="apple-touch-icon" href="/icons/apple-touch-icon.png">`,
    `<script type="application/ld+json">${JSON.stringify(structured).replace(/</g, "\\u003c")}</script>`,
  ].join("\n    ");
}

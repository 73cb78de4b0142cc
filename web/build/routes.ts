/**
 * Every route of the site: the folder under `app/` that holds its page, and the address it answers.
 * The build turns each into "<route>/index.html" plus "<route>/index.txt"; the host embeds the result.
 */
export interface RouteDef {
  /** Folder under `app/`; "" is the landing page. */
  dir: string;
  /** Page title when it differs from the site's. */
  title?: string;
  /** Pages that must not be indexed by search engines. */
  noindex?: boolean;
}

export const ROUTES: readonly RouteDef[] = [
  { dir: "" },
  { dir: "workspace" },
  { dir: "map" },
  { dir: "login" },
  { dir: "register" },
  { dir: "auth/device" },
  { dir: "partners" },
  { dir: "payment/result" },
  { dir: "requisites", title: "QUORIX — Реквизиты и контактная информация" },
  { dir: "legal/terms" },
  { dir: "legal/privacy" },
  { dir: "terms" },
  { dir: "404", title: "404 · QUORIX", noindex: true },
];

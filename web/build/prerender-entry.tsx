/**
 * Loaded by the build (through Vite's module loader) to draw the prebuilt pages: each page
 * inside the same frame `mountPage` uses, so the running page's first draw finds the same markup
 * and only adds what depends on the visitor.
 */
import { render, type ComponentType } from "preact";
import { Frame } from "../components/frame.tsx";
import { LandingPage } from "../app/landing/landing-page.tsx";
import { RequisitesPage } from "../app/requisites/requisites-page.tsx";
import { TermsPage } from "../app/legal/terms/terms-page.tsx";
import { PrivacyPage } from "../app/legal/privacy/privacy-page.tsx";

/** Route folder → page drawn into its "index.html". */
export const PRERENDERED_PAGES: Readonly<Record<string, ComponentType>> = {
  "": LandingPage,
  requisites: RequisitesPage,
  "legal/terms": TermsPage,
  "legal/privacy": PrivacyPage,
};

/** The markup of a page's first draw (effects have not run: no session, no service data). */
export function renderPage(dir: string): string {
  const Page = PRERENDERED_PAGES[dir];
  if (!Page) throw new Error(`no prebuilt page for route "/${dir}"`);
  const host = document.createElement("div");
  render(
    <Frame>
      <Page />
    </Frame>,
    host,
  );
  const html = host.innerHTML;
  render(null, host);
  return html;
}

import { t } from "../../lib/i18n/index.ts";

/** The landing page's last section: the legal and partner links and the copyright line. */
export function SiteFooter() {
  return (
    <footer class="site-footer">
      <nav class="footer-links">
        <a href="/requisites">{t("requisitesTitle")}</a>
        <a href="/legal/terms">{t("termsTitle")}</a>
        <a href="/legal/privacy">{t("privacyTitle")}</a>
        <a href="/partners">{t("partnerTitle")}</a>
      </nav>
      <p>{`© 2026 QUORIX. ${t("footerRights")}`}</p>
    </footer>
  );
}

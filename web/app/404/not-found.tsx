/**
 * The site's own "not found" page, served for every address the site does not have: under the
 * site header, in the page's language and look, with a way home (and into the workspace for a
 * person who is signed in), so a mistyped or outdated link is not a dead end.
 */
import { useState } from "preact/hooks";
import { getToken } from "../../lib/api.ts";
import { t } from "../../lib/i18n/index.ts";
import { LogoMark } from "../../components/logo.tsx";
import "./not-found.css";

export function NotFound() {
  const [signedIn] = useState(() => getToken() !== "");
  return (
    <section class="not-found">
      <LogoMark size={56} />
      <p class="not-found-code" aria-hidden="true">
        404
      </p>
      <h1>{t("notFoundTitle")}</h1>
      <p class="muted">{t("notFoundText")}</p>
      <div class="not-found-actions">
        {signedIn ? (
          <a class="btn btn-primary" href="/workspace">
            {t("goWorkspace")}
          </a>
        ) : null}
        <a class={"btn" + (signedIn ? "" : " btn-primary")} href="/">
          {t("notFoundHome")}
        </a>
      </div>
    </section>
  );
}

/**
 * The header of the website's pages (landing, sign-in, registration, device, partners,
 * requisites, legal). Whether a session exists is read once, when it is first drawn: signing in
 * or out always navigates, so a stale answer never outlives a page.
 */
import { useState } from "preact/hooks";
import { clearToken, getToken } from "../lib/api.ts";
import { Bot, LayoutDashboard, Menu, X } from "lucide-preact";
import { t, type DictKey } from "../lib/i18n/index.ts";
import { HowAgentsDialog } from "./how-agents-dialog.tsx";
import { LanguageSwitch } from "./language-switch.tsx";
import { LimitsDialog } from "./limits-dialog.tsx";
import { LogoMark } from "./logo.tsx";
import { ThemeSwitch } from "./theme-switch.tsx";
import "./site-header.css";

const SECTION_LINKS: readonly (readonly [href: string, key: DictKey])[] = [
  ["/#features", "features"],
  ["/#pricing", "pricing"],
  ["/#ideas", "navIdeas"],
  ["/#app", "navApp"],
];

function logout(): void {
  clearToken();
  window.location.assign("/");
}

export function SiteHeader() {
  const [signedIn] = useState(() => getToken() !== "");
  const [menuOpen, setMenuOpen] = useState(false);
  const [howOpen, setHowOpen] = useState(false);
  const [limitsOpen, setLimitsOpen] = useState(false);

  const brand = (
    <>
      <LogoMark size={28} />
      <span class="site-wordmark">Quorix</span>
    </>
  );
  const openHow = () => {
    setMenuOpen(false);
    setHowOpen(true);
  };

  return (
    <header class="site-header">
      <div class="site-header-row">
        {signedIn ? (
          <button type="button" class="site-logo" title="QUORIX" onClick={() => setLimitsOpen(true)}>
            {brand}
          </button>
        ) : (
          <a class="site-logo" href="/login" title="QUORIX">
            {brand}
          </a>
        )}

        <nav class="site-nav">
          {SECTION_LINKS.map(([href, key]) => (
            <a key={href} href={href}>
              {t(key)}
            </a>
          ))}
          <button type="button" class="site-nav-how" onClick={openHow}>
            <Bot size={16} aria-hidden="true" />
            {t("howAgents")}
          </button>
        </nav>

        <div class="site-actions">
          <ThemeSwitch />
          <LanguageSwitch class="site-lang" />
          <div class="site-account">
            {signedIn ? (
              <>
                {/* The short name: the row also holds the sections, the switches and Log out. */}
                <a class="btn btn-primary site-small-btn site-workspace-btn" href="/workspace" title={t("goWorkspace")}>
                  <LayoutDashboard size={16} aria-hidden="true" />
                  <span class="site-workspace-text">{t("accountWorkspaceShort")}</span>
                </a>
                <button type="button" class="btn site-small-btn" onClick={logout}>
                  {t("logout")}
                </button>
              </>
            ) : (
              <>
                <a class="btn site-small-btn" href="/login">
                  {t("login")}
                </a>
                <a class="btn btn-primary site-small-btn" href="/register">
                  {t("register")}
                </a>
              </>
            )}
          </div>
          <button
            type="button"
            class="site-menu-btn"
            aria-label={t("menu")}
            aria-expanded={menuOpen}
            onClick={() => setMenuOpen(!menuOpen)}
          >
            {menuOpen ? <X size={18} aria-hidden="true" /> : <Menu size={18} aria-hidden="true" />}
          </button>
        </div>
      </div>

      {menuOpen ? (
        <nav class="site-menu" aria-label={t("menu")}>
          {SECTION_LINKS.map(([href, key]) => (
            <a key={href} href={href} onClick={() => setMenuOpen(false)}>
              {t(key)}
            </a>
          ))}
          <button type="button" class="site-nav-how" onClick={openHow}>
            <Bot size={16} aria-hidden="true" />
            {t("howAgents")}
          </button>
          <LanguageSwitch class="site-menu-lang" />
          {signedIn ? null : <a href="/login">{t("login")}</a>}
          <a class="btn btn-primary btn-block" href={signedIn ? "/workspace" : "/register"}>
            {t(signedIn ? "goWorkspace" : "register")}
          </a>
        </nav>
      ) : null}

      {howOpen ? <HowAgentsDialog onClose={() => setHowOpen(false)} /> : null}
      {limitsOpen ? <LimitsDialog onClose={() => setLimitsOpen(false)} /> : null}
    </header>
  );
}

/** A website page: the site header above the page's own content. */
import type { ComponentChildren } from "preact";
import { SiteHeader } from "./site-header.tsx";
import "./dialog.css";
import "./site-page.css";

export function SitePage(props: { class?: string; children?: ComponentChildren }) {
  return (
    <div class={"site-page " + (props.class ?? "")}>
      <SiteHeader />
      <main class="site-main">{props.children}</main>
    </div>
  );
}

/** The centred card the account pages (sign-in, registration, device) are drawn in. */
export function AccountCard(props: { title: string; children?: ComponentChildren }) {
  return (
    <section class="account-card">
      <h1 class="account-title">{props.title}</h1>
      {props.children}
    </section>
  );
}

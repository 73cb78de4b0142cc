/**
 * The landing page "/": what the service does, plans with prices, the free PDF, ideas, the ways
 * to install, the daily idea. Prebuilt into the HTML (see build/prerender.ts); everything that
 * depends on the visitor (session, credits, plans from the service, motion) starts after the
 * first draw.
 */
import { useEffect, useState } from "preact/hooks";
import { api, getToken } from "../../lib/api.ts";
import { referralCookie, referralFromQuery } from "../../lib/referral.ts";
import type { AuthMe } from "@quorix/protocol";
import { ConfirmHost } from "../../components/confirm-action.tsx";
import { SiteHeader } from "../../components/site-header.tsx";
import { prefersReducedMotion } from "../../components/use-reduced-motion.ts";
import "../../components/dialog.css";
import "../../components/site-page.css";
import { LeadForm, IdeaMailForm } from "./email-forms.tsx";
import { FeaturesSection } from "./features-section.tsx";
import { HeroSection, TreeSection } from "./hero-section.tsx";
import { IdeasSection } from "./ideas-section.tsx";
import { InstallSection } from "./install-section.tsx";
import { LandingBackground } from "./landing-background.tsx";
import { PricingSection, type LandingPlan } from "./pricing-section.tsx";
import { SiteFooter } from "./site-footer.tsx";
import "./landing.css";

function isPlan(value: unknown): value is LandingPlan {
  const plan = value as LandingPlan;
  return !!plan && typeof plan.code === "string" && typeof plan.price_rub === "number";
}

/** Sections from "features" on rise into place the first time they scroll into view. */
function useRevealOnScroll(): void {
  useEffect(() => {
    if (prefersReducedMotion() || typeof IntersectionObserver !== "function") return;
    const root = document.documentElement;
    root.classList.add("reveal-ready");
    const observer = new IntersectionObserver(
      (entries) => {
        for (const entry of entries) {
          if (!entry.isIntersecting) continue;
          entry.target.classList.add("revealed");
          observer.unobserve(entry.target);
        }
      },
      { rootMargin: "0px 0px -10% 0px" },
    );
    document.querySelectorAll(".reveal").forEach((element) => observer.observe(element));
    return () => {
      observer.disconnect();
      root.classList.remove("reveal-ready");
    };
  }, []);
}

export function LandingPage() {
  const [plans, setPlans] = useState<LandingPlan[]>([]);
  const [credits, setCredits] = useState(0);

  useEffect(() => {
    const ref = referralFromQuery(window.location.search);
    if (ref) document.cookie = referralCookie(ref);
    let live = true;
    api.get<unknown>("/subscriptions/plans").then(
      (list) => live && setPlans(Array.isArray(list) ? list.filter(isPlan) : []),
      () => {
        // No plans: the pricing stays empty, as for a visitor without network.
      },
    );
    if (getToken() !== "") {
      api.get<Partial<AuthMe>>("/auth/me").then(
        (me) => {
          const value = me.referral_credits;
          if (live && typeof value === "number" && value > 0) setCredits(Math.floor(value));
        },
        () => {},
      );
    }
    return () => {
      live = false;
    };
  }, []);
  useRevealOnScroll();

  return (
    <div class="landing">
      <LandingBackground />
      <SiteHeader />
      <main class="landing-main">
        <HeroSection />
        <TreeSection />
        <FeaturesSection />
        <LeadForm />
        <IdeasSection />
        <PricingSection plans={plans} credits={credits} />
        <InstallSection />
        <IdeaMailForm />
      </main>
      <SiteFooter />
      <ConfirmHost />
    </div>
  );
}

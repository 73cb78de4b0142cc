// The landing page "/". Its modules live in ./landing/; the page is also prebuilt into index.html.
import { mountPage } from "../components/frame.tsx";
import { listenForInstallOffer } from "./landing/install-offer.ts";
import { LandingPage } from "./landing/landing-page.tsx";

// Before the first draw: the browser may announce its install offer right after the page loads.
listenForInstallOffer();
// The prebuilt markup is already complete: let the browser paint it first, then take it over.
requestAnimationFrame(() => setTimeout(() => mountPage(() => <LandingPage />), 0));

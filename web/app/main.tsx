// The landing page "/". Its modules live in ./landing/; the page is also prebuilt into index.html.
import { mountPage } from "../components/frame.tsx";
import { listenForInstallOffer } from "./landing/install-offer.ts";
import { LandingPage } from "./landing/landing-page.tsx";

// Before the first draw: the browser may announce its install offer right after the page loads.
listenForInstallOffer();
const start = () => mountPage(() => <LandingPage />);
// The prebuilt markup is already complete: let the browser paint it first, then take it over.
// A page opened in a background tab gets no animation frames, so it starts at once.
if (document.hidden) start();
else requestAnimationFrame(() => setTimeout(start, 0));

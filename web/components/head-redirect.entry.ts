// Built into the first inline script of every page's head.
import { redirectDesktopLanding } from "./desktop-landing.ts";

redirectDesktopLanding();

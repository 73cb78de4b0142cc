/**
 * The first-time greeting on the desktop: what the workspace is for, in three cards. Its pieces
 * rise into place one after another; the start button remembers that the user has seen it.
 */
import { MessageSquare, Search, Zap } from "lucide-preact";
import { useEffect, useState } from "preact/hooks";
import { displayNameOf } from "../../../lib/display-name.ts";
import { fill, t, type DictKey } from "../../../lib/i18n/index.ts";
import type { NamedUser } from "../../../lib/display-name.ts";
import { markOnboarded } from "./onboarding.ts";
import "./welcome-screen.css";

/** The fade-out before the screen is removed. */
export const WELCOME_FADE_MS = 300;
/** When each piece starts rising, after the screen is shown: heading, line, three cards, button. */
export const WELCOME_DELAYS_MS = [0, 100, 250, 350, 450, 650] as const;

const CARDS: readonly (readonly [typeof MessageSquare, DictKey, DictKey])[] = [
  [MessageSquare, "welcomeCard1Title", "welcomeCard1Desc"],
  [Zap, "welcomeCard2Title", "welcomeCard2Desc"],
  // Our own wording: the shared text names the mode by an emoji, which many desktops cannot draw.
  [Search, "welcomeCard3Title", "wsWelcomeCard3Desc"],
];

export function WelcomeScreen(props: { user: NamedUser | null; onDone: () => void }) {
  const [closing, setClosing] = useState(false);
  useEffect(() => {
    if (!closing) return;
    const timer = setTimeout(props.onDone, WELCOME_FADE_MS);
    return () => clearTimeout(timer);
  }, [closing]);
  const rise = (index: number) => ({ animationDelay: `${WELCOME_DELAYS_MS[index]}ms` });
  const start = () => {
    markOnboarded();
    setClosing(true);
  };
  return (
    <div class={"welcome" + (closing ? " welcome-closing" : "")} role="dialog" aria-modal="true" aria-labelledby="welcome-title">
      <div class="welcome-inner">
        <h1 id="welcome-title" class="welcome-rise" style={rise(0)}>
          {fill(t("welcomeTitle"), { name: displayNameOf(props.user, t("welcomeUserFallback")) })}
        </h1>
        <p class="welcome-sub welcome-rise" style={rise(1)}>
          {t("welcomeSub")}
        </p>
        <div class="welcome-cards">
          {CARDS.map(([Icon, title, desc], i) => (
            <div key={title} class="welcome-card welcome-rise" style={rise(2 + i)}>
              <Icon size={22} aria-hidden class="welcome-card-icon" />
              <h2>{t(title)}</h2>
              <p>{t(desc)}</p>
            </div>
          ))}
        </div>
        <button type="button" class="btn btn-primary welcome-start welcome-rise" style={rise(5)} onClick={start} autoFocus>
          {t("welcomeStart")}
        </button>
      </div>
    </div>
  );
}

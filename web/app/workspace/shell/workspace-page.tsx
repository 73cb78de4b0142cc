/**
 * The workspace page: the session check, the desktop's start-up overlay and sign-in gate, the
 * welcome screen, and the working screen with its panels and dialogs. The shell owns the layout,
 * the keys and which panel is open; everything else lives in the pieces it mounts.
 */
import { X } from "lucide-preact";
import { useEffect, useMemo, useState } from "preact/hooks";
import { isDesktop } from "../../../lib/api.ts";
import { t } from "../../../lib/i18n/index.ts";
import { ConfirmHost } from "../../../components/confirm-action.tsx";
import { OfflineBar } from "../../../components/offline-bar.tsx";
import { Sidebar } from "../projects/sidebar.tsx";
import { ConnectingOverlay } from "./connecting-overlay.tsx";
import { EditorSplit } from "./editor-split.tsx";
import { useShellKeys } from "./keyboard.ts";
import { MainArea } from "./main-area.tsx";
import { PanelsHost } from "./panels-host.tsx";
import { WorkspaceHeader } from "./workspace-header.tsx";
import { forgetOnboarding, welcomeDue } from "./onboarding.ts";
import { useLazy } from "./use-lazy.ts";
import { createWorkspaceController, type WorkspaceController } from "./workspace-controller.ts";
import { closePanel } from "./workspace-state.ts";
import "./workspace.css";

export interface WorkspacePageProps {
  /** Tests pass a controller of their own; the page makes one otherwise. */
  controller?: WorkspaceController;
}

function WorkingScreen(props: { controller: WorkspaceController; replayWelcome: (() => void) | null }) {
  const { state } = props.controller;
  const zen = state.zen.value;
  // The sidebar is the same on the desktop and the website; on a narrow screen it is a drawer.
  const sidebar = !zen && state.sidebarShown.value;
  return (
    <div class={"ws-shell" + (zen ? " ws-zen" : "")}>
      {!zen && <WorkspaceHeader controller={props.controller} />}
      <div class="ws-body">
        {sidebar && <Sidebar controller={props.controller} />}
        <MainArea controller={props.controller} />
        <EditorSplit controller={props.controller} />
      </div>
      {zen && (
        <button type="button" class="ws-exit-zen" title="Esc" onClick={() => (state.zen.value = false)}>
          <X size={14} aria-hidden /> {t("exitZen")}
        </button>
      )}
      <PanelsHost controller={props.controller} replayWelcome={props.replayWelcome} />
    </div>
  );
}

const loadSignInPanel = () => import("../session/sign-in-panel.tsx").then((m) => m.SignInPanel);
const loadSignInButton = () => import("../session/sign-in-panel.tsx").then((m) => m.SignInButtonScreen);
const loadWelcome = () => import("./welcome-screen.tsx").then((m) => m.WelcomeScreen);

/** The sign-in gate: the panel, or after it was dismissed the one button that brings it back. */
function SignInGate(props: { controller: WorkspaceController }) {
  const { state } = props.controller;
  const SignInPanel = useLazy(loadSignInPanel);
  const SignInButtonScreen = useLazy(loadSignInButton);
  if (state.signInDismissed.value) {
    return SignInButtonScreen && <SignInButtonScreen onOpen={() => (state.signInDismissed.value = false)} />;
  }
  return (
    SignInPanel && (
      <SignInPanel onSignedIn={() => void props.controller.afterSignIn()} onClose={() => (state.signInDismissed.value = true)} />
    )
  );
}

function Welcome(props: { controller: WorkspaceController; onDone: () => void }) {
  const WelcomeScreen = useLazy(loadWelcome);
  return WelcomeScreen && <WelcomeScreen user={props.controller.state.user.value} onDone={props.onDone} />;
}

/** True when the chat's input has focus or holds text (a draft kept from before, or typing under way). */
function composerInUse(): boolean {
  const composer = document.querySelector<HTMLTextAreaElement>("textarea.chat-input");
  return composer !== null && (composer === document.activeElement || composer.value.trim() !== "");
}

export function WorkspacePage(props: WorkspacePageProps) {
  // The session check starts with the page, not after its first paint: on the desktop the
  // overlay waits for it, and a frame saved here is a frame sooner on the working screen.
  const controller = useMemo(() => {
    const made = props.controller ?? createWorkspaceController({ desktop: isDesktop(), navigate: (path) => window.location.assign(path) });
    void made.start();
    return made;
  }, []);
  const { state, desktop } = controller;
  const [welcome, setWelcome] = useState(false);
  useShellKeys(state);

  useEffect(() => () => controller.dispose(), [controller]);

  const session = state.session.value;
  // The welcome screen is due whenever a desktop session becomes valid and the user has not seen
  // it, unless the person is already writing: it would cover the composer they type in (it then
  // waits for the next start).
  useEffect(() => {
    if (desktop && session === "valid" && welcomeDue() && !composerInUse()) setWelcome(true);
  }, [desktop, session]);

  const replayWelcome = desktop
    ? () => {
        forgetOnboarding();
        closePanel(state);
        setWelcome(true);
      }
    : null;

  return (
    <>
      {session === "valid" && <WorkingScreen controller={controller} replayWelcome={replayWelcome} />}
      {desktop && session === "invalid" && <SignInGate controller={controller} />}
      {desktop && session === "valid" && welcome && <Welcome controller={controller} onDone={() => setWelcome(false)} />}
      {desktop && <ConnectingOverlay controller={controller} />}
      {session === "valid" && <OfflineBar />}
      <ConfirmHost />
    </>
  );
}

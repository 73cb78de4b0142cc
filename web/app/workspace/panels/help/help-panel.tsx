/**
 * The help panel: what the workspace can do, what is coming, and the application's version. On
 * the desktop it also offers to show the welcome screen again. Each opening asks for the roadmap
 * and the version anew; a failed roadmap request keeps what was shown before.
 */
import { useEffect } from "preact/hooks";
import { CircleHelp, Hand, Sparkles, Zap } from "lucide-preact";
import { t } from "../../../../lib/i18n/index.ts";
import { PanelModal } from "../../../../components/panel-modal.tsx";
import type { PanelProps } from "../../shell/panel-props.ts";
import { applicationVersion } from "./app-version.ts";
import { FeaturesTab } from "./features-tab.tsx";
import { helpTab, roadmap, version, type HelpTab } from "./help-state.ts";
import { fetchRoadmap } from "./roadmap.ts";
import { RoadmapTab } from "./roadmap-tab.tsx";
import "./help.css";

export type HelpPanelProps = Pick<PanelProps, "onClose" | "replayWelcome">;

export function HelpPanel(props: HelpPanelProps) {
  useEffect(() => {
    fetchRoadmap().then(
      (categories) => (roadmap.value = categories),
      () => undefined,
    );
    void applicationVersion().then((text) => (version.value = text));
  }, []);

  const tab = helpTab.value;
  const tabButton = (name: HelpTab, Icon: typeof Zap, label: string) => (
    <button
      type="button"
      role="tab"
      aria-selected={tab === name}
      class={"btn help-tab" + (tab === name ? " btn-primary" : "")}
      onClick={() => (helpTab.value = name)}
    >
      <Icon size={16} aria-hidden />
      {label}
    </button>
  );

  return (
    <PanelModal
      open
      onClose={props.onClose}
      label={t("helpTitle")}
      title={
        <>
          <CircleHelp size={18} aria-hidden />
          {t("helpTitle")}
        </>
      }
    >
      <div class="help-body">
        <div class="help-tabs" role="tablist" aria-label={t("toolsHelpTabs")}>
          {tabButton("features", Zap, t("helpFeatures"))}
          {tabButton("roadmap", Sparkles, t("helpRoadmap"))}
        </div>
        <div role="tabpanel">{tab === "features" ? <FeaturesTab /> : <RoadmapTab />}</div>
        {props.replayWelcome && (
          <div class="help-replay">
            <button type="button" class="btn btn-block" onClick={props.replayWelcome}>
              <Hand size={16} aria-hidden />
              {t("welcomeReplay")}
            </button>
          </div>
        )}
        <p class="help-version-line">QUORIX v{version.value}</p>
      </div>
    </PanelModal>
  );
}

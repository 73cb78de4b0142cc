import { useEffect, useMemo, useRef, useState } from "preact/hooks";
import type { ArchNode } from "@quorix/protocol";
import { ArrowLeft, RotateCcw } from "lucide-preact";
import { SERVICE_ORIGIN } from "../../lib/api.ts";
import { t } from "../../lib/i18n/index.ts";
import { prefersReducedMotion } from "../../components/use-reduced-motion.ts";
import { createProjectsStore } from "../workspace/projects/index.ts";
import { exportPng } from "./export-png.ts";
import { MapArea } from "./map-area.tsx";
import { createMapStore } from "./map-store.ts";
import { loadLocalSnapshot } from "./local-snapshot-loader.ts";
import { isDesktop } from "../../lib/desktop.ts";
import { growthStats, shareText } from "./map-text.ts";
import { MapToolbar } from "./map-toolbar.tsx";
import { shareCard } from "./share-card.tsx";
import { SidePanel } from "./side-panel.tsx";
import { emptyHistoryKey } from "./feed-look.ts";
import { requestEditorFile } from "./editor-request.ts";
import "./map.css";

export const COPIED_MS = 1600;

function goBack(): void {
  window.location.assign("/workspace");
}

/** The paths of the tree's files: the leaves that stand for a real file rather than a folder's placeholder. */
export function filePaths(tree: ArchNode | undefined): ReadonlySet<string> {
  const found = new Set<string>();
  const walk = (node: ArchNode) => {
    if (node.type === "file") found.add(node.path);
    for (const child of Array.isArray(node.children) ? node.children : []) walk(child);
  };
  if (tree) walk(tree);
  return found;
}

function BackButton() {
  return (
    <button type="button" class="map-btn" onClick={goBack}>
      <ArrowLeft size={14} aria-hidden="true" />
      {t("treeBack")}
    </button>
  );
}

/** The project map: the current project grown as a tree, with its live activity beside it. */
export function MapPage() {
  const [stores] = useState(() => {
    const projects = createProjectsStore();
    // In the desktop app a project on this computer is mapped from its folder through the agent.
    const loadLocal = isDesktop() ? loadLocalSnapshot : undefined;
    return { projects, map: createMapStore({ projects, reducedMotion: prefersReducedMotion, loadLocal }) };
  });
  useEffect(
    () => () => {
      stores.map.dispose();
      stores.projects.dispose();
    },
    [],
  );
  const { map } = stores;
  const svgRef = useRef<SVGSVGElement>(null);
  const [copied, setCopied] = useState(false);
  const [exporting, setExporting] = useState(false);
  const [rendering, setRendering] = useState(false);
  const copiedTimer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  useEffect(() => () => clearTimeout(copiedTimer.current), []);

  const shown = map.shown.value;
  const snapshot = map.snapshot.value;
  const layout = map.layout.value;
  const project = map.project.value;
  const done = map.doneCount.value;
  const projectName = snapshot?.project || project?.name || "";
  const files = useMemo(() => filePaths(snapshot?.tree), [snapshot]);
  const openInEditor = (path: string) => {
    if (!project) return;
    requestEditorFile({ projectId: project.id, path });
    goBack();
  };

  const share = async () => {
    if (!snapshot) return;
    const text = shareText(snapshot, projectName, done, SERVICE_ORIGIN, t);
    if (typeof navigator.share === "function") {
      // Whatever the sheet does, a cancel included, the share ends there.
      await navigator.share({ title: "QUORIX Tree — " + projectName, text }).catch(() => undefined);
      return;
    }
    try {
      await navigator.clipboard.writeText(text);
    } catch {
      return;
    }
    setCopied(true);
    clearTimeout(copiedTimer.current);
    copiedTimer.current = setTimeout(() => setCopied(false), COPIED_MS);
  };

  const png = async () => {
    const svg = svgRef.current;
    if (!svg || !snapshot) return;
    setExporting(true);
    try {
      await exportPng(svg, snapshot.project);
    } finally {
      setExporting(false);
    }
  };

  const card = async () => {
    const svg = svgRef.current;
    if (!svg || !snapshot) return;
    setRendering(true);
    try {
      await shareCard(svg, { snapshot, projectName, done });
    } finally {
      setRendering(false);
    }
  };

  let body;
  if (shown === "ready" && snapshot && layout) {
    body = (
      <div class="map-ready">
        <MapArea
          layout={layout}
          animate={map.animate.value}
          flashing={map.flashing.value}
          stats={growthStats(snapshot, done, t)}
          svgRef={svgRef}
          tipKey={(project?.id ?? "") + "|" + layout.mode}
          emptyNote={layout.mode === "history" && !(Array.isArray(snapshot.events) && snapshot.events.length > 0) ? t(emptyHistoryKey(snapshot)) : ""}
          canOpen={(path) => files.has(path)}
          onOpen={openInEditor}
        />
        <SidePanel snapshot={snapshot} projectName={projectName} feed={map.feed.value} />
      </div>
    );
  } else {
    body = (
      <div class="map-state" data-state={shown}>
        {shown === "loading" && <p class="map-loading">{t("treeLoading")}</p>}
        {shown === "empty" && <p>{t("treeEmpty")}</p>}
        {shown === "local" && <p>{t("treeLocalOnly")}</p>}
        {shown === "error" && <p>{t("treeError")}</p>}
        {shown !== "loading" && (
          <div class="map-state-actions">
            {shown === "error" && (
              <button type="button" class="map-btn" onClick={map.retry}>
                <RotateCcw size={14} aria-hidden="true" />
                {t("treeRetry")}
              </button>
            )}
            <BackButton />
          </div>
        )}
      </div>
    );
  }

  return (
    <div class="map-page" data-state={shown}>
      <MapToolbar
        mode={map.mode.value}
        hasSnapshot={snapshot !== null}
        loading={shown === "loading"}
        copied={copied}
        exporting={exporting}
        rendering={rendering}
        onMode={map.setMode}
        onReplay={map.replayGrowth}
        onShare={() => void share()}
        onPng={() => void png()}
        onCard={() => void card()}
        onRefresh={map.refresh}
        onBack={goBack}
      />
      <main class="map-body">{body}</main>
    </div>
  );
}

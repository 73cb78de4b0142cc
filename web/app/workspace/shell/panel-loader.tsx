/**
 * Loads a panel's code the first time it opens, so the editor, the terminal and the other tools
 * stay out of the workspace's first script. A panel whose folder does not exist yet shows a
 * plain frame that still opens and closes; one whose code fails to arrive says so and retries.
 */
import type { ComponentType } from "preact";
import { useEffect, useState } from "preact/hooks";
import { t } from "../../../lib/i18n/index.ts";
import { DialogFrame } from "../../../components/dialog-frame.tsx";
import { Spinner } from "../../../components/spinner.tsx";
import type { PanelProps } from "./panel-props.ts";

type PanelModule = Record<string, unknown>;

// Each panel folder is its own chunk; a folder that is missing is simply absent from the table.
const PANEL_MODULES = import.meta.glob<PanelModule>("../panels/*/index.ts");

/** The module's panel component: its default export, else its first export named "...Panel" or "...Dialog". */
export function panelComponentOf(module: PanelModule): ComponentType<PanelProps> | null {
  if (typeof module.default === "function") return module.default as ComponentType<PanelProps>;
  for (const [name, value] of Object.entries(module)) {
    if (typeof value === "function" && /(Panel|Dialog)$/.test(name)) return value as ComponentType<PanelProps>;
  }
  return null;
}

const loaded = new Map<string, Promise<ComponentType<PanelProps> | null>>();

/** Loads a panel once; later openings reuse the same promise. */
export function loadPanel(folder: string): Promise<ComponentType<PanelProps> | null> {
  let entry = loaded.get(folder);
  if (!entry) {
    const importer = PANEL_MODULES[`../panels/${folder}/index.ts`];
    // A chunk that fails to arrive (a dropped connection, a service restart) is an error the
    // frame shows with a retry; only a panel that does not exist at all reads as "coming".
    entry = importer
      ? importer().then(panelComponentOf, (error: unknown) => {
          console.warn("[quorix] panel failed to load:", folder, error);
          loaded.delete(folder);
          throw error;
        })
      : Promise.resolve(null);
    loaded.set(folder, entry);
  }
  return entry;
}

type LoadState<P> = { kind: "loading" } | { kind: "ready"; Component: ComponentType<P> } | { kind: "missing" } | { kind: "failed" };

/**
 * Draws a component whose code loads on first use; until then (or when it cannot be loaded) a
 * plain frame with the title that still closes.
 */
export function LazyComponent<P extends { onClose: () => void }>(props: {
  load: () => Promise<ComponentType<P> | null>;
  title: string;
  props: P;
}) {
  const [state, setState] = useState<LoadState<P>>({ kind: "loading" });
  const [attempt, setAttempt] = useState(0);
  useEffect(() => {
    let live = true;
    setState({ kind: "loading" });
    props.load().then(
      (Component) => live && setState(Component ? { kind: "ready", Component } : { kind: "missing" }),
      () => live && setState({ kind: "failed" }),
    );
    return () => {
      live = false;
    };
  }, [props.load, attempt]);
  if (state.kind === "ready") return <state.Component {...props.props} />;
  return (
    <DialogFrame title={props.title} onClose={props.props.onClose}>
      {state.kind === "loading" && <Spinner />}
      {state.kind === "missing" && <p class="ws-muted">{t("wsPanelUnavailable")}</p>}
      {state.kind === "failed" && (
        <>
          <p class="error-line" role="alert">
            {t("wsPanelLoadFailed")}
          </p>
          <button type="button" class="btn" onClick={() => setAttempt((n) => n + 1)}>
            {t("wsPanelRetry")}
          </button>
        </>
      )}
    </DialogFrame>
  );
}

const folderLoaders = new Map<string, () => Promise<ComponentType<PanelProps> | null>>();

/** Draws the panel of `folder` with the shell's props, loading its code on first use. */
export function LazyPanel(props: { folder: string; title: string; panelProps: PanelProps }) {
  let load = folderLoaders.get(props.folder);
  if (!load) {
    load = () => loadPanel(props.folder);
    folderLoaders.set(props.folder, load);
  }
  return <LazyComponent load={load} title={props.title} props={props.panelProps} />;
}

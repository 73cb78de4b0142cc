/**
 * The tool panels and dialogs the shell opens, each drawn while its flag is on. Panel code loads
 * on first opening (see `panel-loader.tsx`); the new-project dialog and the limits dialog are
 * small and ship with the page.
 */
import type { ComponentType } from "preact";
import { useMemo } from "preact/hooks";
import { t, type DictKey } from "../../../lib/i18n/index.ts";
import { isDark } from "../../../lib/theme.ts";
import { currentChatTaskId } from "../chat/index.ts";
import type { ProjectItem } from "../projects/index.ts";
import { createCommandCallback, generatedFilePath, paletteEntries } from "./commands.ts";
import { closeEditor, editorDockLink, shownPanels } from "./editor-dock-actions.ts";
import { chatFolders } from "./main-area.tsx";
import { reviewFilesFor } from "./review-files.ts";
import { LazyPanel, LazyComponent, loadPanel } from "./panel-loader.tsx";
import type { PanelProps } from "./panel-props.ts";
import { pendingTerminalCommand } from "./terminal-link.ts";
import { clearSnippets, snippetsRequest, snippetsShown } from "./snippets-link.ts";
import type { WorkspaceController } from "./workspace-controller.ts";
import { closePanel, openPanel, type DialogName, type PanelName } from "./workspace-state.ts";

/** Each panel's folder under `../panels/` and its title. */
const PANELS: Readonly<Record<PanelName, { folder: string; title: DictKey }>> = {
  editor: { folder: "files", title: "filesTitle" },
  terminal: { folder: "terminal", title: "terminal" },
  agents: { folder: "agents", title: "agents" },
  help: { folder: "help", title: "helpTitle" },
};

/** The lazily loaded dialogs, in drawing order. */
const LAZY_DIALOGS: readonly (readonly [DialogName, string, DictKey])[] = [
  ["palette", "palette", "wsPalette"],
  ["statistics", "statistics", "statsTitle"],
  ["timeline", "timeline", "timelineNav"],
  ["generator", "generator", "codeGenTitle"],
  ["integrations", "integrations", "integrationsTitle"],
  ["archive", "archive", "archiveTitle"],
  ["applied", "applied-changes", "appliedTitle"],
];

// The snippets dialog takes the editor's request, not the shell's panel props.
interface SnippetsDialogProps {
  mode: "save" | "list";
  text: string;
  language: string;
  onClose: () => void;
  onInsert: (content: string) => void;
}
const loadSnippetsDialog = () => loadPanel("snippets") as unknown as Promise<ComponentType<SnippetsDialogProps> | null>;

const loadNewProjectDialog = () => import("../projects/new-project-dialog.tsx").then((m) => m.NewProjectDialog);
const loadDiagnosisPanel = () => import("./diagnosis-panel.tsx").then((m) => m.DiagnosisPanel);

// The plan dialog brings the price list and payment code; most sessions never open it.
const loadLimitsDialog = () => import("../../../components/limits-dialog.tsx").then((m) => m.LimitsDialog);

export function PanelsHost(props: { controller: WorkspaceController; replayWelcome: (() => void) | null }) {
  const { controller } = props;
  const { state, projects, desktop } = controller;
  const command = useMemo(() => createCommandCallback(state, controller), [controller]);
  const entries = useMemo(() => paletteEntries(state), [state]);
  const current = projects.current.value;

  const base = (onClose: () => void): PanelProps => ({
    onClose,
    ...chatFolders(current?.project_dir, desktop),
    projectId: current?.id ?? "",
    projectName: current?.name ?? "",
    dark: isDark.value,
    editorFile: state.editorFile.value,
    command,
    onPendingConsumed: () => (pendingTerminalCommand.value = null),
    tasks: state.tasks.value,
    timelineTaskId: state.timelineTaskId.value,
    paletteEntries: entries,
    // The panel has kept the choice with the chat, which sends it with the next task.
    onAgentPicked: () => closePanel(state),
    onGeneratorSaved: (projectFolder, file) => {
      state.dialogs.generator.value = false;
      if (!projectFolder || !file?.path) return;
      const filePath = file.path;
      // The generator saved into a new project: make it current, so the editor (which reads
      // paths inside the current project) finds the file. Without a listed project the path
      // from the workspace root is the best the editor can be given.
      void projects.load().then(() => {
        const saved = projects.projects.peek().find((p) => p.project_dir === projectFolder);
        if (saved) projects.setCurrent(saved);
        state.editorFile.value = saved ? filePath : generatedFilePath(projectFolder, filePath);
        openPanel(state, "editor");
      });
    },
    replayWelcome: props.replayWelcome,
    onChanged: () => controller.changed(),
    reviewFiles: reviewFilesFor(current?.id ?? "", chatFolders(current?.project_dir, desktop)),
    editorDock: editorDockLink(state),
    fileAction: state.fileAction.value,
  });
  const closeDialog = (name: DialogName) => () => (state.dialogs[name].value = false);

  return (
    <>
      {shownPanels(state).map((name) => (
        <LazyPanel
          key={name}
          folder={PANELS[name].folder}
          title={t(PANELS[name].title)}
          panelProps={base(name === "editor" ? () => closeEditor(state) : () => closePanel(state))}
        />
      ))}
      {LAZY_DIALOGS.map(([name, folder, title]) =>
        state.dialogs[name].value ? (
          <LazyPanel key={name} folder={folder} title={t(title)} panelProps={base(closeDialog(name))} />
        ) : null,
      )}
      {snippetsShown.value && snippetsRequest.value && (
        <LazyComponent
          load={loadSnippetsDialog}
          title={t("cmdSnippets")}
          props={{
            mode: snippetsRequest.value.mode,
            text: snippetsRequest.value.text,
            language: snippetsRequest.value.language,
            onClose: clearSnippets,
            onInsert: snippetsRequest.value.insert,
          }}
        />
      )}
      {state.dialogs.newProject.value && (
        <LazyComponent
          load={loadNewProjectDialog}
          title={t("newProject")}
          props={{
            desktop,
            onClose: closeDialog("newProject"),
            onCreated: (project: ProjectItem) => {
              projects.setCurrent(project);
              state.dialogs.newProject.value = false;
            },
          }}
        />
      )}
      {state.diagnosisOpen.value && currentChatTaskId.value !== "" && (
        <LazyComponent
          load={loadDiagnosisPanel}
          title={t("diagTitle")}
          props={{ taskId: currentChatTaskId.value, onClose: () => (state.diagnosisOpen.value = false) }}
        />
      )}
      {state.dialogs.limits.value && (
        <LazyComponent
          load={loadLimitsDialog}
          title={t("planChipTitle")}
          props={{
            onClose: () => {
              state.dialogs.limits.value = false;
              void controller.reloadLimits();
            },
          }}
        />
      )}
    </>
  );
}

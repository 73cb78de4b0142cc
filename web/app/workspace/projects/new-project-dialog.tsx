/**
 * The new-project dialog: a blank project, one from a preset, or (without a preset) a folder. On
 * the desktop the folder comes from the local agent's native picker; a browser offers its
 * directory picker where it has one, else a hidden directory input.
 */
import type { Preset } from "@quorix/protocol";
import { FolderOpen, Sparkles } from "lucide-preact";
import { useEffect, useRef, useState } from "preact/hooks";
import { api } from "../../../lib/api.ts";
import { isAbsolutePath, pickFolder } from "../../../lib/agent.ts";
import { readableErrorText } from "../../../lib/error-message.ts";
import { locale, t } from "../../../lib/i18n/index.ts";
import { formatCount } from "../../../lib/format.ts";
import { DialogFrame } from "../../../components/dialog-frame.tsx";
import { ErrorLine } from "../../../components/error-line.tsx";
import { createProject, folderFromFileList } from "./create-project.ts";
import type { ProjectItem } from "./projects-store.ts";

type DirectoryPicker = () => Promise<{ name: string }>;

function browserDirectoryPicker(): DirectoryPicker | null {
  const picker = (window as unknown as { showDirectoryPicker?: DirectoryPicker }).showDirectoryPicker;
  return typeof picker === "function" ? picker.bind(window) : null;
}

export interface NewProjectDialogProps {
  desktop: boolean;
  onClose: () => void;
  onCreated: (project: ProjectItem) => void;
}

export function NewProjectDialog(props: NewProjectDialogProps) {
  const [presets, setPresets] = useState<Preset[]>([]);
  const [name, setName] = useState("");
  const [folder, setFolder] = useState("");
  const [preset, setPreset] = useState<Preset | null>(null);
  const [error, setError] = useState("");
  const [busy, setBusy] = useState(false);
  const hiddenInput = useRef<HTMLInputElement>(null);
  const picker = props.desktop ? null : browserDirectoryPicker();

  useEffect(() => {
    let live = true;
    api.get<unknown>("/presets").then(
      (answer) => live && setPresets(Array.isArray(answer) ? (answer as Preset[]) : []),
      () => undefined,
    );
    return () => {
      live = false;
    };
  }, []);

  async function chooseFolder(): Promise<void> {
    if (props.desktop) {
      const path = await pickFolder();
      if (path) setFolder(path);
    } else if (picker) {
      try {
        setFolder((await picker()).name);
      } catch {
        // A cancelled pick changes nothing.
      }
    } else {
      hiddenInput.current?.click();
    }
  }

  async function submit(event: Event): Promise<void> {
    event.preventDefault();
    if (busy || (!preset && name === "")) return;
    setBusy(true);
    setError("");
    try {
      const project = await createProject({ name, folder, preset, desktop: props.desktop, locale: locale.value });
      props.onCreated(project);
    } catch (err) {
      setError(readableErrorText(err));
    } finally {
      setBusy(false);
    }
  }

  const presetName = (p: Preset) => (locale.value === "ru" ? p.name_ru : p.name_en) || p.slug;
  // An older service sends the description in Russian only; it is then shown as it came.
  const presetDescription = (p: Preset) => (locale.value === "en" && p.description_en ? p.description_en : p.description);
  return (
    <DialogFrame title={t("newProject")} onClose={props.onClose} wide>
      <form class="ws-new-project" onSubmit={submit}>
        <ErrorLine text={error} />
        <label class="ws-field">
          <span class="ws-field-label">{t("projectName")}</span>
          <input
            class="ws-input"
            name="project-name"
            placeholder={t("projectName")}
            required={!preset}
            autoFocus
            value={name}
            onInput={(e) => setName(e.currentTarget.value)}
          />
        </label>
        <div class="ws-field-label">{t("presetsTitle")}</div>
        <div class="ws-preset-grid" role="radiogroup" aria-label={t("presetsTitle")}>
          <button
            type="button"
            role="radio"
            aria-checked={preset === null}
            class={"ws-preset" + (preset === null ? " ws-chosen" : "")}
            onClick={() => setPreset(null)}
          >
            <span class="ws-preset-name">
              <Sparkles size={14} aria-hidden /> {t("blankProject")}
            </span>
          </button>
          {presets.map((p) => (
            <button
              key={p.slug}
              type="button"
              role="radio"
              aria-checked={preset?.slug === p.slug}
              class={"ws-preset" + (preset?.slug === p.slug ? " ws-chosen" : "")}
              title={presetDescription(p)}
              onClick={() => setPreset(p)}
            >
              <span class="ws-preset-name">{presetName(p)}</span>
              <span class="ws-preset-desc">{presetDescription(p)}</span>
              <span class="ws-preset-files">
                {formatCount(p.files_count, t("presetFiles"))}
              </span>
            </button>
          ))}
        </div>
        {!preset && (
          <div class="ws-folder-row">
            <button type="button" class="btn" onClick={() => void chooseFolder()}>
              <FolderOpen size={16} aria-hidden /> {t("chooseFolder")}
            </button>
            {folder !== "" && (
              <span class="ws-folder-chosen" title={folder}>
                {t("folderSelected")}: {folder}
              </span>
            )}
            {props.desktop && isAbsolutePath(folder) && <p class="ws-hint">{t("folderLocalHint")}</p>}
            {!props.desktop && !picker && <p class="ws-hint">{t("folderFallback")}</p>}
            <input
              ref={hiddenInput}
              type="file"
              hidden
              // Lets the browser pick a whole folder; the project takes the folder's name.
              {...{ webkitdirectory: "", directory: "" }}
              onChange={(e) => {
                const picked = folderFromFileList(e.currentTarget.files ?? []);
                if (picked !== "") setFolder(picked);
              }}
            />
          </div>
        )}
        <div class="ws-dialog-buttons">
          <button type="button" class="btn" onClick={props.onClose}>
            {t("cancel")}
          </button>
          <button type="submit" class="btn btn-primary" disabled={busy || (!preset && name === "")}>
            {busy ? "..." : t("newProject")}
          </button>
        </div>
      </form>
    </DialogFrame>
  );
}
